// The desktop keyring (the Secret Service of gnome-keyring or KWallet, through QtKeychain) for the
// passwords the program must be able to give back.
#pragma once

#include <QString>

// Each call waits for the keyring's answer, a few seconds at most, without running the
// caller's event loop. A locked keyring is answered at once, before any job starts: a job would
// put an unlock prompt on the screen and wait for it, at a start or a timer's run where nobody
// asked for a password.
namespace quillo {

enum class KeyringAnswer {
    Done,         // stored, read or removed
    NotFound,     // the keyring runs and holds nothing under that name
    Unavailable,  // no keyring answers (no session bus, no service, too slow)
    Locked        // the keyring runs but is locked: it would ask the user to unlock it
};

KeyringAnswer KeyringRead(const QString& aName, QString* aSecret, QString* aError = nullptr);
KeyringAnswer KeyringWrite(const QString& aName, const QString& aSecret, QString* aError = nullptr);
KeyringAnswer KeyringRemove(const QString& aName, QString* aError = nullptr);

}  // namespace quillo
