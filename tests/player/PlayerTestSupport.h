#pragma once

#include <QString>

// A three-second test video, made once per test program with ffmpeg, in a folder whose
// name has blanks. Empty when ffmpeg is missing.
QString TestVideo();
