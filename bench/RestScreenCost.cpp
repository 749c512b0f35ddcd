// What the rest screen costs: the real window over the whole screen with its columns falling
// for some seconds (30 unless given), then the processor time it took as a share of one core,
// beside how many columns were running. Run it on a real display (scripts/rest-screen-cost.sh
// starts an Xvfb of its own and times it with /usr/bin/time as well).
#include "MatrixScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    TfrmMatrix screen;
    screen.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    screen.Rodar();
    screen.show();

    // The columns fill up first; the measure starts once 50 run.
    QElapsedTimer wall;
    double processorAtStart = 0;
    long samples = 0, columns = 0;
    QTimer sampler;
    sampler.setInterval(100);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!wall.isValid()) {
            if (screen.rain().quant_threads() < MatrixRain::kMostThreads) return;
            wall.start();
            processorAtStart = ProcessorSeconds();
            return;
        }
        ++samples;
        columns += screen.rain().quant_threads();
        if (wall.elapsed() < seconds * 1000) return;
        const double share = (ProcessorSeconds() - processorAtStart) / (wall.elapsed() / 1000.0);
        std::printf("rest screen %dx%d, %d s: %.1f%% of one core, %.1f columns on average\n",
                    screen.width(), screen.height(), seconds, share * 100,
                    samples ? double(columns) / double(samples) : 0.0);
        app.quit();
    });
    sampler.start();
    return app.exec();
}
