#include "Ciphers.h"
#include "CommandLine.h"
#include "DocTool.h"
#include "Globals.h"
#include "RegisterLimits.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

using quillo::ComputeFolders;

int main(int argc, char* argv[]) {
    if (const auto answered = quillo::AnswerInfoOption(argc, argv, "quillo-doc", DocUsageText()))
        return *answered;
    QCoreApplication app(argc, argv);
    // The same cipher settings as the program; log lines of the store go to standard error.
    QString problem;
    if (!quillo::LoadCipherSettings(ComputeFolders().AppFolder + QStringLiteral("Cifras.ini"),
                                    &problem))
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
    if (!quillo::LoadRegisterSettings(ComputeFolders().AppFolder + QStringLiteral("Registros.ini"),
                                      &problem))
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());

    const DocToolResult r = RunDocTool(app.arguments().mid(1));
    bool written = true;
    if (!r.out.isEmpty())
        written =
            std::fwrite(r.out.constData(), 1, size_t(r.out.size()), stdout) == size_t(r.out.size());
    // A full disk or a closed pipe is a failed command, not a success with nothing written.
    written = std::fflush(stdout) == 0 && !std::ferror(stdout) && written;
    if (!r.err.isEmpty()) std::fprintf(stderr, "%s\n", r.err.toUtf8().constData());
    if (!written) {
        std::fprintf(stderr, "quillo-doc: não foi possível escrever a saída: %s\n",
                     std::strerror(errno));
        return 2;
    }
    return r.exitCode;
}
