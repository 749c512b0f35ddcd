#include "PlayerTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

QString TestVideo() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString folder = dir.filePath("com espaços");
        QDir().mkpath(folder);
        const QString file = folder + "/video.webm";
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=3:size=320x240:rate=10",
                                "-c:v", "libvpx", "-b:v", "300k", "-y", file});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) return QString();
        return file;
    }();
    return path;
}

int main(int argc, char** argv) {
    // Before InitGoogleTest, which takes its flags out of argv.
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!listing) app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
