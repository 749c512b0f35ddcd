#pragma once

#include <QString>

namespace quillo {

// {Documents}/Tervia/Apps/{AppTitle}/ : settings files and the log (with a trailing "/").
QString AppFolderPath();
// {Documents}/Tervia/{AppTitle} : the registers.
QString DataFolderPath();

}  // namespace quillo
