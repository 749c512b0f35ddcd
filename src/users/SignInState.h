// Who is signed in and where their folder is, for the screens that read it (main thread only).
#pragma once

#include "Globals.h"

#include <QString>

namespace quillo {

extern QString SignedInLogin;
extern QString SignedInEmail;
// The signed-in user's full name, as registered (what reminders sign with).
extern QString SignedInName;
// {DataFolder}/{login}, created at sign-in.
extern QString UserFolder;

// Keeps who is signed in (the flag, login, e-mail and user folder) and puts it back when the
// scope ends, so that a test that signs in leaves no one signed in for the next.
class ScopedSignIn {
  public:
    ScopedSignIn()
        : FSignedIn(quillo::SignedIn.load()),
          FLogin(SignedInLogin),
          FEmail(SignedInEmail),
          FName(SignedInName),
          FFolder(UserFolder) {}
    ~ScopedSignIn() {
        quillo::SignedIn = FSignedIn;
        SignedInLogin = FLogin;
        SignedInEmail = FEmail;
        SignedInName = FName;
        UserFolder = FFolder;
    }
    ScopedSignIn(const ScopedSignIn&) = delete;
    ScopedSignIn& operator=(const ScopedSignIn&) = delete;

  private:
    bool FSignedIn;
    QString FLogin, FEmail, FName, FFolder;
};

}  // namespace quillo
