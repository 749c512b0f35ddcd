/*
 * Wraps libsodium password hashing. HashSecret turns text into an Argon2id string that carries its
 * own salt and limits. SecretMatches checks typed text against either such a string or a plain
 * stored value, and IsSecretHash tells the two apart by prefix.
 */
#include "Secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace quillo {

namespace {
void Init() {
    // sodium_init runs once; a failed start is remembered, so every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not start");
}
}  // namespace

bool IsSecretHash(const QString& aStored) {
    return aStored.startsWith(QLatin1String("$argon2id$"));
}

QString HashSecret(const QString& aPlain) {
    if (aPlain.isEmpty() || IsSecretHash(aPlain)) return aPlain;
    Init();
    const QByteArray plain = aPlain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), quint64(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a secret");
    return QString::fromLatin1(out);
}

bool SecretMatches(const QString& aStored, const QString& aTyped) {
    // Stored text that is not a hash is compared as is; empty stored text never matches.
    if (!IsSecretHash(aStored)) return !aStored.isEmpty() && aStored == aTyped;
    Init();
    const QByteArray stored = aStored.toLatin1();
    const QByteArray typed = aTyped.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), typed.constData(), quint64(typed.size())) ==
           0;
}

}  // namespace quillo
