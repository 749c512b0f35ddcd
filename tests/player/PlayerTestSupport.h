// A three-second test video, made once per test program with ffmpeg, in a folder whose name has
// blanks.
#pragma once

#include <QString>

// Empty when ffmpeg is missing.
QString TestVideo();
