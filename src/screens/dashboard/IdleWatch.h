// How long the user has not touched keyboard or mouse in this program: an application-wide
// watch on input events, started on first use.
#pragma once

#include <QtGlobal>

namespace quillo {

// Whole seconds since the last keyboard or mouse input.
qint64 IdleSeconds();

}  // namespace quillo
