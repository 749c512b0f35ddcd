#include "Ciphers.h"
#include "DocTool.h"
#include "Globals.h"

#include <QCoreApplication>

#include <cstdio>

using quillo::ComputeFolders;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The same cipher settings as the program; log lines of the store go to standard error.
    QString problem;
    if (!quillo::LoadCipherSettings(ComputeFolders().AppFolder + QStringLiteral("Cifras.ini"),
                                    &problem))
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());

    const DocToolResult r = RunDocTool(app.arguments().mid(1));
    if (!r.out.isEmpty()) std::fwrite(r.out.constData(), 1, size_t(r.out.size()), stdout);
    if (!r.err.isEmpty()) std::fprintf(stderr, "%s\n", r.err.toUtf8().constData());
    std::fflush(stdout);
    return r.exitCode;
}
