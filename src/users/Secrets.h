// Passwords, security answers and program passwords are only ever compared: they are kept as salted
// Argon2id hashes ("$argon2id$..."), in the same keys of the store.
#pragma once

#include <QString>

namespace quillo {

bool IsSecretHash(const QString& aStored);
// The hash of aPlain; empty text stays empty.
QString HashSecret(const QString& aPlain);
// True when aTyped is the secret aStored holds: a hash, or (read from an older file, or
// just typed and not saved yet) the secret itself.
bool SecretMatches(const QString& aStored, const QString& aTyped);

}  // namespace quillo
