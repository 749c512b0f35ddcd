/*
 * Keeps the register size limit in one atomic shared by all callers and sets it from an optional
 * INI file, falling back to the default whenever the setting is absent or bad.
 */
#include "RegisterLimits.h"

#include "TextFile.h"

#include <QFile>
#include <QSettings>

#include <atomic>

namespace quillo {
namespace {
constexpr qint64 kMB = 1024 * 1024;
std::atomic<qint64> gLimit{kDefaultRegisterLimitMB * kMB};
}  // namespace

qint64 RegisterSizeLimit() {
    return gLimit.load();
}

void SetRegisterSizeLimit(qint64 aBytes) {
    // Zero or negative asks for the default, so the limit is never non-positive.
    gLimit = aBytes > 0 ? aBytes : kDefaultRegisterLimitMB * kMB;
}

QString RegisterLimitKey() {
    return QStringLiteral("Registros.ini, [Registros] TamanhoMaximoMB");
}

bool LoadRegisterSettings(const QString& iniPath, QString* error) {
    // Reset first, so a missing or failed load never keeps a limit from an earlier call.
    SetRegisterSizeLimit(kDefaultRegisterLimitMB * kMB);
    if (const QString problem = NotARegularFile(iniPath); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    if (!QFile::exists(iniPath)) return true;
    const QSettings ini(iniPath, QSettings::IniFormat);
    const QString key = QStringLiteral("Registros/TamanhoMaximoMB");
    if (!ini.contains(key)) return true;
    bool ok = false;
    const qint64 mb = ini.value(key).toString().trimmed().toLongLong(&ok);
    // Up to a terabyte: the product in bytes stays far inside 64 bits.
    if (!ok || mb <= 0 || mb > 1024 * 1024) {
        if (error)
            *error = QStringLiteral(
                         "%1: TamanhoMaximoMB=\"%2\" não é um número de 1 a 1048576; "
                         "fica o padrão de %3 MB")
                         .arg(iniPath, ini.value(key).toString())
                         .arg(kDefaultRegisterLimitMB);
        return false;
    }
    // E.g. TamanhoMaximoMB=300 gives 300 * 1048576 = 314572800 bytes.
    SetRegisterSizeLimit(mb * kMB);
    return true;
}

}  // namespace quillo
