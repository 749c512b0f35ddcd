// An X server of a test's own (Xvfb), for what only a real display shows: the desktop's idle
// time, real windows of the real program, screenshots.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillo::test {

// -displayfd picks a free display without the races of guessing one. -noreset keeps it
// taking connections while one program ends and the next starts; a server resetting after
// its last client refuses them for a moment.
class OwnXServer {
  public:
    explicit OwnXServer(const QStringList& aExtraArguments = {}) {
        FServer.start("Xvfb", QStringList{"-displayfd", "1", "-noreset", "-screen", "0",
                                          "1280x900x24", "-nolisten", "tcp"} +
                                  aExtraArguments);
        if (!FServer.waitForStarted(10000)) return;
        QByteArray out;
        while (!out.contains('\n') && FServer.waitForReadyRead(10000))
            out += FServer.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok) FDisplay = ":" + QString::number(number);
    }
    ~OwnXServer() {
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) FServer.kill();
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    // ":N", or empty when Xvfb did not start.
    const QString& display() const { return FDisplay; }

  private:
    QProcess FServer;
    QString FDisplay;
};

}  // namespace quillo::test
