// INI files the Windows program shares (SMTPConfig.ini), read and written in its own encoding:
// Windows-1252 with CR LF, "[Section]" and "Key=Value" lines with the values as they stand.
// Qt 6 reads INI files as UTF-8 only, which turns "serviço" written by the Windows program into
// "servi\uFFFDo" and writes it back so. Files that earlier versions of this program wrote in
// UTF-8 are recognised (valid UTF-8 with accents) and read as such; writing gives
// Windows-1252 (UTF-8 with a BOM only for a character Windows-1252 cannot carry).
#pragma once

#include <QSettings>

namespace quillo {

// The QSettings format for such files (registered once).
QSettings::Format WindowsIniFormat();

}  // namespace quillo
