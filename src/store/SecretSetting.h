// Passwords that a settings file must give back (the SMTP account's, the database's), kept in the
// desktop keyring or else enciphered in a file only its owner reads.
#pragma once

#include <QString>

class QSettings;

// They go to the desktop keyring when one runs, and the file's key stays empty. Where none runs
// they are enciphered in the file with the field cipher, and the file is readable by its owner
// only. Values enciphered by earlier versions are still read, and moved into the keyring.
namespace quillo {

enum class SecretPlace { None, Keyring, File };

// How older files hold the key: enciphered, or in the clear. A key of the second kind is
// written enciphered under its name + "Cifrada" where no keyring runs, and itself stays empty.
enum class SecretForm { Enciphered, Clear };

struct SecretStatus {
    SecretPlace place = SecretPlace::None;  // where the value was found or put
    bool keyringRuns = false;               // the keyring answered
    bool keyringLocked = false;             // it runs locked: nothing was read from it
    bool damaged = false;                   // the file held a value that does not decipher
};

// Reads the password of aKey (a "Section/Key" of aIni). aValue is left alone when nothing is
// stored. A value found in the file moves into the keyring when one runs.
SecretStatus ReadSecret(QSettings& aIni, const QString& aKey, QString& aValue,
                        SecretForm aForm = SecretForm::Enciphered);
// While set (a trial run of quillo-remind), reading never writes: a password found in a file
// stays there and no keyring item is made.
void SetSecretsReadOnly(bool aReadOnly);
// Stores aValue for aKey; the caller syncs the file. An empty value removes the stored one.
SecretStatus WriteSecret(QSettings& aIni, const QString& aKey, const QString& aValue,
                         SecretForm aForm = SecretForm::Enciphered);

// A settings file that holds a secret: created empty for its owner only when missing, and an
// existing one loses the access of group and others. The atomic saves of QSettings and
// QSaveFile keep the rights of the file they replace.
bool RestrictToOwner(const QString& aFile);

}  // namespace quillo
