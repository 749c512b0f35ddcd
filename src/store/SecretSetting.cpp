/*
 * Keeps the passwords of QSettings files in the desktop keyring, one entry per file path and key,
 * with the file as fallback. ReadSecret takes a value still in the file, plain or enciphered,
 * moves it into the keyring and empties the file's keys once the keyring took it; otherwise it
 * reads the keyring. WriteSecret empties the file's keys, then stores in the keyring or, failing
 * that, enciphers the value into the file.
 */
#include "SecretSetting.h"

#include "Ciphers.h"
#include "Exceptions.h"
#include "Keyring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include <atomic>

using quillo::Exception;
using quillo::ExceptionHandler;

namespace quillo {
namespace {

// One keyring entry per file and key: two settings folders never share a password.
QString EntryName(const QSettings& aIni, const QString& aKey) {
    return QFileInfo(aIni.fileName()).absoluteFilePath() + u':' + aKey;
}

QString FileName(const QSettings& aIni) {
    return QFileInfo(aIni.fileName()).fileName();
}

void Log(const QString& aText) {
    ExceptionHandler().set_iLogString(aText);
}

// The key that holds the enciphered value.
QString CipherKey(const QString& aKey, SecretForm aForm) {
    // In Clear form the cipher text sits beside the plain key, e.g. Senha and SenhaCifrada;
    // otherwise it is stored under the key itself.
    return aForm == SecretForm::Clear ? aKey + QStringLiteral("Cifrada") : aKey;
}

// The value the file holds, enciphered or (an older file's, or typed there) in the clear.
bool ValueInFile(QSettings& aIni, const QString& aKey, SecretForm aForm, QString& aValue,
                 bool& aDamaged) {
    // Text in the clear is newer than any enciphered copy: every save empties it.
    if (aForm == SecretForm::Clear) {
        aValue = aIni.value(aKey).toString();
        if (!aValue.isEmpty()) return true;
    }
    const QString stored = aIni.value(CipherKey(aKey, aForm)).toString();
    if (!stored.isEmpty()) {
        try {
            aValue = CryptText(QStringLiteral("D"), stored, QString());
            return true;
        } catch (const Exception& e) {
            // An unreadable copy is reported through aDamaged and the log; false sends the caller
            // on to the keyring.
            aDamaged = true;
            Log(QStringLiteral("%1: senha ilegível em %2 (%3)")
                    .arg(FileName(aIni), CipherKey(aKey, aForm), e.message()));
        }
    }
    return false;
}

void ClearFileKeys(QSettings& aIni, const QString& aKey, SecretForm aForm) {
    // The plain key is emptied, not removed; in Clear form the enciphered copy goes too, otherwise
    // aKey is itself the enciphered key.
    aIni.setValue(aKey, QString());
    if (aForm == SecretForm::Clear) aIni.remove(CipherKey(aKey, aForm));
}

}  // namespace

namespace {
std::atomic<bool> gReadOnly{false};
}  // namespace

void SetSecretsReadOnly(bool aReadOnly) {
    gReadOnly = aReadOnly;
}

SecretStatus ReadSecret(QSettings& aIni, const QString& aKey, QString& aValue, SecretForm aForm) {
    const QString name = EntryName(aIni, aKey);
    SecretStatus status;
    QString inFile;
    if (ValueInFile(aIni, aKey, aForm, inFile, status.damaged)) {
        aValue = inFile;
        if (gReadOnly) {  // a trial run: nothing moves, nothing is written
            status.place = SecretPlace::File;
            return status;
        }
        // The file still holds the password whatever the keyring answers, so it is limited to its
        // owner first.
        RestrictToOwner(aIni.fileName());
        // When the keyring does not take it, the value stays in the file and is found there next
        // time too.
        if (KeyringWrite(name, inFile) != KeyringAnswer::Done) {
            status.place = SecretPlace::File;
            return status;
        }
        ClearFileKeys(aIni, aKey, aForm);
        // Written at once so the file's copy is gone as soon as the keyring holds it.
        aIni.sync();
        Log(QStringLiteral("%1: a senha de %2 foi levada para o chaveiro do sistema")
                .arg(FileName(aIni), aKey));
        status.place = SecretPlace::Keyring;
        status.keyringRuns = true;
        return status;
    }
    QString stored;
    switch (KeyringRead(name, &stored)) {
        case KeyringAnswer::Done:
            aValue = stored;
            status.place = SecretPlace::Keyring;
            status.keyringRuns = true;
            break;
        // The keyring runs but holds nothing: aValue stays as the caller passed it.
        case KeyringAnswer::NotFound:
            status.keyringRuns = true;
            break;
        case KeyringAnswer::Locked:
            status.keyringLocked = true;
            break;
        case KeyringAnswer::Unavailable:
            break;
    }
    return status;
}

SecretStatus WriteSecret(QSettings& aIni, const QString& aKey, const QString& aValue,
                         SecretForm aForm) {
    const QString name = EntryName(aIni, aKey);
    RestrictToOwner(aIni.fileName());
    // Emptied first, so an older copy in the file never outlives a new value or a removal.
    ClearFileKeys(aIni, aKey, aForm);
    SecretStatus status;
    if (aValue.isEmpty()) {
        const KeyringAnswer removed = KeyringRemove(name);
        // NotFound counts as a running keyring: there was simply nothing to remove.
        status.keyringRuns = removed == KeyringAnswer::Done || removed == KeyringAnswer::NotFound;
        status.keyringLocked = removed == KeyringAnswer::Locked;
        return status;
    }
    QString why;
    const KeyringAnswer written = KeyringWrite(name, aValue, &why);
    if (written == KeyringAnswer::Done) {
        status.place = SecretPlace::Keyring;
        status.keyringRuns = true;
        return status;
    }
    status.keyringLocked = written == KeyringAnswer::Locked;
    // Said once a run for each password: every save would repeat it.
    static QSet<QString> told;
    if (!told.contains(name)) {
        told.insert(name);
        Log(QStringLiteral("Sem chaveiro do sistema (%1): a senha de %2 fica cifrada em %3, "
                           "legível só pelo dono")
                .arg(why, aKey, QDir::toNativeSeparators(aIni.fileName())));
    }
    // The fallback: enciphered with CryptText under the cipher key, never in the clear.
    aIni.setValue(CipherKey(aKey, aForm), CryptText(QStringLiteral("C"), aValue, QString()));
    status.place = SecretPlace::File;
    return status;
}

bool RestrictToOwner(const QString& aFile) {
    constexpr QFile::Permissions kOwner =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QFile file(aFile);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(aFile).absolutePath());
        // Created with the owner's rights from the start: never readable by others, not even
        // for a moment.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwner)) {
            file.close();
            return true;
        }
        // NewOnly fails on a file that appeared since the exists check; such a file only has its
        // rights checked below.
        if (!file.exists()) {
            Log(QStringLiteral("Não foi possível criar %1: %2")
                    .arg(QDir::toNativeSeparators(aFile), file.errorString()));
            return false;
        }
    }
    const QFile::Permissions now = file.permissions();
    if (!(now & ~kOwner)) return true;
    // Keeps only the owner's read and write bits: group and others lose every right.
    if (file.setPermissions(now & kOwner)) return true;
    Log(QStringLiteral("Não foi possível restringir %1 ao dono: %2")
            .arg(QDir::toNativeSeparators(aFile), file.errorString()));
    return false;
}

}  // namespace quillo
