/*
 * Storage for the signed-in user's login, e-mail, name and folder.
 */
#include "SignInState.h"

namespace quillo {

QString SignedInLogin;
QString SignedInEmail;
QString SignedInName;
QString UserFolder;

}  // namespace quillo
