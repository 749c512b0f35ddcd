// How large a register may be before it is refused unread. Far above any real collection, the
// limit keeps a wrong or damaged file of gigabytes from taking the machine's memory.
#pragma once

#include <QString>
#include <QtGlobal>

namespace quillo {

constexpr qint64 kDefaultRegisterLimitMB = 256;

// In bytes.
qint64 RegisterSizeLimit();
void SetRegisterSizeLimit(qint64 aBytes);
// Where the limit is set, for messages: the file and key.
QString RegisterLimitKey();
// Reads [Registros] TamanhoMaximoMB of iniPath ("Registros.ini" in the settings folder). A
// missing file or key keeps the default; a bad value is named in error and the default kept.
bool LoadRegisterSettings(const QString& iniPath, QString* error);

}  // namespace quillo
