#include "SignInState.h"

namespace quillo {

QString SignedInLogin;
QString SignedInEmail;
QString UserFolder;

}  // namespace quillo
