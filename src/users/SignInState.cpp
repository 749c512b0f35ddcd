#include "SignInState.h"

QString SignedInLogin;
QString SignedInEmail;
QString UserFolder;
