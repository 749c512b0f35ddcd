#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillo {

// Text files of the program: Windows-1252 with CR LF after every line and no BOM, so that
// files stay byte-compatible with the Windows program. Reading honours UTF-8 and UTF-16
// BOMs and splits on CR LF, LF or CR alone.

QStringList DecodeTextLines(const QByteArray& bytes);

// Windows-1252 when every character has a place in it. A text holding characters that
// Windows-1252 cannot carry is written as UTF-8 with a BOM instead of being reduced to
// question marks, so nothing the user typed is lost; readers honour the BOM.
QByteArray EncodeTextLines(const QStringList& lines);

// False when the file is missing or unreadable; error says why (empty when missing).
bool ReadTextLines(const QString& path, QStringList& lines, QString* error = nullptr);

// Replaces the file atomically: the previous file stays whole when anything fails.
// The folder must exist.
bool WriteTextLines(const QString& path, const QStringList& lines, QString* error = nullptr);
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace quillo
