/*
 * Makes the test video on the first call only, because both function-local statics are set up
 * once. The temporary folder lives until the program ends. Returns empty when ffmpeg fails or
 * takes longer than two minutes.
 */
#include "PlayerTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

QString TestVideo() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString folder = dir.filePath("com espaços");
        QDir().mkpath(folder);
        const QString file = folder + "/video.webm";
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i",
                                "testsrc=duration=3:size=320x240:rate=10", "-c:v", "libvpx", "-b:v",
                                "300k", "-y", file});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) return QString();
        return file;
    }();
    return path;
}
