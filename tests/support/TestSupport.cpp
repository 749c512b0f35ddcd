/*
 * Implements the shared test helpers: the program's folders under a root, the log capture, a gtest
 * listener that guards the log state of each test, raw file bytes, and a shell script that answers
 * in place of systemctl. LogCapture points the global LogFileName into its own temporary folder
 * and empties StepLog, and its lines and count flush the log before reading that file, so they see
 * everything logged so far. RestoreLogStateAfterEachTest appends a listener that builds a
 * ScopedLogContext when each test starts and drops it when the test ends. The systemctl script
 * appends each call to a calls file and keeps an enabled file that enable creates, disable removes
 * and is-enabled tests.
 */
#include "TestSupport.h"

#include "Routines.h"
#include "TextFile.h"

#include <QFile>

#include <memory>

using quillo::FlushLog;
using quillo::FolderSet;
using quillo::ForceFolders;
using quillo::LogFileName;
using quillo::ScopedLogContext;
using quillo::StepLog;

namespace quillo::test {

// AppFolder is the only path given a trailing slash; Fotos and FControle go inside the data
// folder.
FolderSet MakeFolders(const QString& aRoot) {
    FolderSet f;
    f.DocumentsFolder = aRoot + QStringLiteral("/docs");
    f.AppFolder = aRoot + QStringLiteral("/app/");
    f.DataFolder = aRoot + QStringLiteral("/dados");
    f.FotosFolder = f.DataFolder + QStringLiteral("/Fotos");
    f.ControlFolder = f.DataFolder + QStringLiteral("/FControle");
    f.CepFolder = aRoot + QStringLiteral("/cep");
    for (const QString& d :
         {f.AppFolder, f.DataFolder, f.FotosFolder, f.ControlFolder, f.CepFolder})
        ForceFolders(d);
    return f;
}

// The members are built first, so FSaved already holds the previous log state when the log is
// pointed into FDir and the pending steps are cleared.
LogCapture::LogCapture() {
    LogFileName = path();
    StepLog.clear();
}

LogCapture::~LogCapture() {
    FlushLog();  // while the folder still exists; the members then restore the log state
}

namespace {
class LogStateGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        FSaved = std::make_unique<ScopedLogContext>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { FSaved.reset(); }
    std::unique_ptr<ScopedLogContext> FSaved;
};
}  // namespace

void RestoreLogStateAfterEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LogStateGuard);
}

QStringList LogCapture::lines() const {
    FlushLog();
    QStringList out;
    ReadTextLines(path(), out);
    return out;
}

// Lines are counted, not occurrences: a line holding the text twice counts once.
int LogCapture::count(const QString& text) const {
    int n = 0;
    for (const QString& l : lines()) n += l.contains(text) ? 1 : 0;
    return n;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives empty bytes, just as an empty file does.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // An ASSERT in a void helper returns only from the helper; the calling test goes on, marked as
    // failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QString FakeSystemctl(const QString& aFolder, bool aFails) {
    const QString script = aFolder + QStringLiteral("/systemctl");
    const QByteArray folder = aFolder.toUtf8();
    // $* joins the arguments with spaces, so each call becomes one line of calls.
    QByteArray body = "#!/bin/sh\necho \"$*\" >> \"" + folder + "/calls\"\n";
    // With aFails the call is still recorded, then the script exits 1 before reaching the case.
    if (aFails) body += "echo 'Failed to connect to bus: No medium found' >&2\nexit 1\n";
    // The timer's state, as the user's manager keeps it: on after enable, off after disable.
    body +=
        "case \"$2\" in\n"
        "  enable) touch \"" +
        folder +
        "/enabled\" ;;\n"
        "  disable) rm -f \"" +
        folder +
        "/enabled\" ;;\n"
        "  is-enabled) [ -e \"" +
        folder +
        "/enabled\" ] || exit 1 ;;\n"
        "esac\n";
    WriteBytes(script, body);
    // Only the owner's execute bit is added to the permissions the file already has.
    QFile(script).setPermissions(QFile(script).permissions() | QFile::ExeOwner);
    return script;
}

QStringList FakeSystemctlCalls(const QString& aFolder) {
    // A missing calls file gives an empty list.
    return QString::fromUtf8(ReadBytes(aFolder + QStringLiteral("/calls")))
        .split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace quillo::test
