#pragma once

#include <QString>

// Who is signed in, for the screens that read it (main thread only).
extern QString SignedInLogin;
extern QString SignedInEmail;
// {DataFolder}/{login}, created at sign-in.
extern QString UserFolder;
