/*
 * Scans the arguments for the help and version options and prints the matching text before the
 * program does anything else.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstring>

namespace quillo {

QString CompiledVersion() {
    return QStringLiteral(QUILLO_VERSION);
}

std::optional<int> AnswerInfoOption(int argc, char** argv, const char* aProgram,
                                    const QString& aUsage) {
    QString text;
    // The loop stops at the first option that yields text, so "-V --help" prints only the version.
    for (int i = 1; i < argc && text.isEmpty(); ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
            text = aUsage.endsWith(u'\n') ? aUsage : aUsage + u'\n';
        else if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-V") == 0)
            text = QString::fromUtf8(aProgram) + u' ' + CompiledVersion() + u'\n';
    }
    if (text.isEmpty()) return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0;
    // Exit code 2 when not every byte reached standard output or the flush failed.
    return written ? 0 : 2;
}

}  // namespace quillo
