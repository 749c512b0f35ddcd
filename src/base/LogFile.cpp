#include "LogFile.h"

#include "Clock.h"
#include "Exceptions.h"
#include "LocaleText.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace quillo {

thread_local LogContextText LogContextUnit;
thread_local LogContextText LogContextMethod;
thread_local LogContextText LogContextStep;

QString LogContextString(QStringView separator) {
    QString out = LogContextUnit.toString();
    out += separator;
    out += LogContextMethod.view();
    out += separator;
    out += LogContextStep.view();
    return out;
}
thread_local QStringList StepLog;
QString LogFileName;

namespace {

struct PendingEntry {
    QString file;
    QDateTime when;
    QString result;
    QString text;
    QStringList steps;
};

using SteadyClock = std::chrono::steady_clock;

// Entries that pile up with no event loop to run the timer are written by the next one
// logged, once this many wait and a second has passed since the last write.
constexpr std::size_t kPileUp = 1000;
constexpr auto kFlushInterval = std::chrono::seconds(1);

struct LogState {
    std::mutex pendingLock;  // guards pending and lastFlush
    std::vector<PendingEntry> pending;
    SteadyClock::time_point lastFlush = SteadyClock::now();
    std::mutex writeLock;  // one flush at a time, so that two never interleave on a file
    std::atomic<qint64> sizeLimit{kDefaultLogSizeLimit};
    std::atomic<bool> timerRequested{false};
};

// Set while this thread holds one of the locks: a crash inside the log code must not try
// to take them again from the signal handler.
thread_local bool tInLog = false;

struct InLog {
    InLog() : FOuter(tInLog) { tInLog = true; }
    ~InLog() { tInLog = FOuter; }
    bool FOuter;
};

// Never destroyed: entries logged by static destructors still find it, and the exit
// handler registered right after it was made runs before anything it uses is gone.
LogState& state() {
    static LogState* s = [] {
        auto* made = new LogState;
        std::atexit([] { FlushLog(); });
        return made;
    }();
    return *s;
}

QString dayText(const QDate& d) {
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

// "[5/3/2016]": the day a section of the file belongs to; invalid for any other line.
QDate dayOfHeader(const QString& line) {
    if (line.size() < 10 || !line.startsWith(u'[') || !line.endsWith(u']')) return {};
    const QStringList parts = QStringView(line).mid(1, line.size() - 2).toString().split(u'/');
    if (parts.size() != 3) return {};
    int n[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok || parts[i].isEmpty() || !parts[i].front().isDigit()) return {};
    }
    return QDate(n[2], n[1], n[0]);
}

using ByteCount = qint64 (*)(const QString&);
qint64 ansiBytes(const QString& line) {
    return line.size() + 2;
}
qint64 utf8Bytes(const QString& line) {
    return QStringView(line).toUtf8().size() + 2;
}

// Drops whole days, oldest first, until the lines fit in limit bytes; the newest day stays
// whatever its size. Each day took one empty line at the end of the file when its header
// was made: that line goes with it.
void dropOldestDays(QStringList& lines, qint64 limit, ByteCount bytesOf, qint64 extra = 0) {
    qint64 total = extra;
    for (const QString& l : lines) total += bytesOf(l);
    if (total <= limit) return;

    qsizetype trailing = lines.size();
    while (trailing > 0 && lines[trailing - 1].isEmpty()) --trailing;
    struct Section {
        qsizetype begin, end;
        QDate day;
        bool dropped = false;
    };
    std::vector<Section> sections;
    for (qsizetype i = 0; i < trailing; ++i) {
        const QDate day = dayOfHeader(lines[i]);
        if (!day.isValid()) continue;
        if (!sections.empty()) sections.back().end = i;
        sections.push_back({i, trailing, day});
    }
    qsizetype emptiesAtEnd = lines.size() - trailing;
    std::size_t kept = sections.size();
    while (total > limit && kept > 1) {
        Section* oldest = nullptr;
        for (Section& s : sections)
            if (!s.dropped && (!oldest || s.day <= oldest->day)) oldest = &s;
        oldest->dropped = true;
        --kept;
        for (qsizetype i = oldest->begin; i < oldest->end; ++i) total -= bytesOf(lines[i]);
        if (emptiesAtEnd > 0) {
            --emptiesAtEnd;
            total -= bytesOf(QString());
        }
    }
    QStringList out;
    out.reserve(lines.size());
    qsizetype next = 0;
    for (const Section& s : sections) {
        if (!s.dropped) continue;
        for (qsizetype i = next; i < s.begin; ++i) out.append(lines[i]);
        next = s.end;
    }
    for (qsizetype i = next; i < trailing; ++i) out.append(lines[i]);
    for (qsizetype i = 0; i < emptiesAtEnd; ++i) out.append(QString());
    lines = std::move(out);
}

// The log is rewritten often and is no document of record: a plain write and rename keeps
// the old file whole on failure without waiting for the disk.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        *error = temp.errorString();
        return false;
    }
    if (temp.write(bytes) != bytes.size() || !temp.flush()) {
        *error = temp.errorString();
        return false;
    }
    const QFileInfo old(path);
    temp.setPermissions(old.exists() ? old.permissions()
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther);
    temp.close();
    if (::rename(QFile::encodeName(temp.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    temp.setAutoRemove(false);
    return true;
}

// Adds the entries (in the order they were logged) to the file as if each had been
// written on its own: the file is read once and written once.
bool writeEntries(const QString& file, const std::vector<const PendingEntry*>& entries) {
    // Every program of the user (the window, quillo-remind, quillo-doc) reads, changes and
    // replaces the same log: one at a time, or the lines of one are lost. A lock not had in
    // time is written without rather than losing these entries.
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(3000)) qWarning().noquote() << "Log: escrito sem a trava" << lock.fileName();
    QStringList lines;
    QString error;
    if (!quillo::ReadTextLines(file, lines, &error) && !error.isEmpty()) {
        qWarning().noquote() << "Log: não foi possível ler" << file << ":" << error;
        return false;
    }
    if (lines.size() <= 1) lines.append(QString());
    if (lines.first() != QLatin1StringView("[LogTervia]"))
        lines.prepend(QStringLiteral("[LogTervia]"));
    if (lines.size() <= 1) lines.append(QString());

    // Entries of one day go in below its header, newest first; a day without a header
    // gets one directly below the first line, above the older days.
    struct Day {
        QString text;
        std::vector<const PendingEntry*> entries;
    };
    std::vector<Day> days;
    for (const PendingEntry* e : entries) {
        const QString text = dayText(e->when.date());
        auto it =
            std::find_if(days.begin(), days.end(), [&](const Day& d) { return d.text == text; });
        if (it == days.end()) it = days.insert(days.end(), Day{text, {}});
        it->entries.push_back(e);
    }
    for (const Day& day : days) {
        const QString dayTag = QLatin1Char('[') + day.text;
        qsizetype header = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(dayTag)) {
                header = i;
                break;
            }
        }
        if (header < 0) {
            lines.insert(1, dayTag + QLatin1Char(']'));
            lines.append(QString());
            header = 1;
        } else if (header == lines.size() - 1) {
            lines.append(QString());
        }
        QStringList block;
        for (auto e = day.entries.rbegin(); e != day.entries.rend(); ++e) {
            const PendingEntry& entry = **e;
            block.append(quillo::LongTimeText(entry.when.time()) + QLatin1Char('-') + entry.result +
                         QLatin1Char('=') + entry.text);
            block.append(entry.steps);
        }
        QStringList merged;
        merged.reserve(lines.size() + block.size());
        merged.append(lines.mid(0, header + 1));
        merged.append(block);
        merged.append(lines.mid(header + 1));
        lines = std::move(merged);
    }

    const qint64 limit = state().sizeLimit.load();
    dropOldestDays(lines, limit, ansiBytes);
    QByteArray bytes = quillo::EncodeTextLines(lines);
    if (bytes.size() > limit && bytes.startsWith("\xEF\xBB\xBF")) {
        // Characters Windows-1252 cannot carry make the file UTF-8, which takes more room.
        dropOldestDays(lines, limit, utf8Bytes, 3);
        bytes = quillo::EncodeTextLines(lines);
    }
    if (!replaceFile(file, bytes, &error)) {
        qWarning().noquote() << "Log: não foi possível gravar" << file << ":" << error;
        return false;
    }
    return true;
}

// Takes the collected entries and writes them; writeLock is held by the caller.
bool flushLocked(std::unique_lock<std::mutex>& pendingLock) {
    LogState& s = state();
    std::vector<PendingEntry> entries;
    entries.swap(s.pending);
    s.lastFlush = SteadyClock::now();
    pendingLock.unlock();

    bool ok = true;
    std::vector<QString> files;
    for (const PendingEntry& e : entries)
        if (std::find(files.begin(), files.end(), e.file) == files.end()) files.push_back(e.file);
    for (const QString& file : files) {
        std::vector<const PendingEntry*> ofFile;
        for (const PendingEntry& e : entries)
            if (e.file == file) ofFile.push_back(&e);
        ok = writeEntries(file, ofFile) && ok;
    }
    return ok;
}

void armTimer();

void requestTimer() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // no event loop: the exit handler and the pile-up rule write
    if (QThread::currentThread() == app->thread()) {
        armTimer();
    } else if (!state().timerRequested.exchange(true)) {
        QMetaObject::invokeMethod(
            app, [] { armTimer(); }, Qt::QueuedConnection);
    }
}

void armTimer() {
    state().timerRequested = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    static QPointer<QTimer> timer;  // one per application object, on its thread
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(std::chrono::milliseconds(kFlushInterval));
        QObject::connect(timer, &QTimer::timeout, timer, [] { FlushLog(); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, timer, [] { FlushLog(); });
    }
    if (!timer->isActive()) timer->start();
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gPreviousAction[NSIG];

void onFatalSignal(int sig, siginfo_t* info, void*) {
    if (!tInLog) {
        LogState& s = state();
        std::unique_lock<std::mutex> writing(s.writeLock, std::try_to_lock);
        if (writing) {
            std::unique_lock<std::mutex> pending(s.pendingLock, std::try_to_lock);
            if (pending) {
                InLog busy;
                flushLocked(pending);
            }
        }
    }
    struct sigaction previous = gPreviousAction[sig];
    if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
    sigaction(sig, &previous, nullptr);
    // A fault returns to the faulting instruction, which faults again into the previous
    // handler; a signal that was sent (abort, kill) is sent again.
    if (!info || info->si_code <= 0) raise(sig);
}

}  // namespace

void AddLogStep(const QString& aLine) {
    StepLog.append(aLine);
}

void AddLogEntry(const QString& aText, const QStringList& aSteps, const QString& aFileName,
                 const QString& aResult) {
    QStringList steps = aSteps;  // aSteps is usually StepLog itself
    StepLog.clear();
    if (aFileName.isEmpty()) {
        qWarning().noquote() << aResult + QLatin1Char('=') + aText;
        for (const QString& step : steps) qWarning().noquote() << step;
        return;
    }
    LogState& s = state();
    bool pileUp = false;
    {
        InLog busy;
        std::lock_guard<std::mutex> lock(s.pendingLock);
        s.pending.push_back({aFileName, quillo::Now(), aResult, aText, std::move(steps)});
        pileUp = s.pending.size() >= kPileUp && SteadyClock::now() - s.lastFlush >= kFlushInterval;
    }
    if (pileUp)
        FlushLog();
    else
        requestTimer();
}

bool FlushLog() {
    LogState& s = state();
    InLog busy;
    std::lock_guard<std::mutex> writing(s.writeLock);
    std::unique_lock<std::mutex> pending(s.pendingLock);
    if (s.pending.empty()) return true;
    return flushLocked(pending);
}

qsizetype PendingLogEntries() {
    LogState& s = state();
    InLog busy;
    std::lock_guard<std::mutex> lock(s.pendingLock);
    return qsizetype(s.pending.size());
}

qint64 LogSizeLimit() {
    return state().sizeLimit.load();
}

void SetLogSizeLimit(qint64 aBytes) {
    state().sizeLimit = aBytes > 0 ? aBytes : kDefaultLogSizeLimit;
}

void LoadLogSettings(const QString& aIniPath) {
    if (const QString problem = NotARegularFile(aIniPath); !problem.isEmpty()) {
        ExceptionHandler().set_iLogString(problem +
                                          QStringLiteral(": configuração do log ignorada"));
        return;
    }
    if (!QFile::exists(aIniPath)) return;
    const QSettings ini(aIniPath, QSettings::IniFormat);
    const QVariant value = ini.value(QStringLiteral("Log/TamanhoMaximoKB"));
    if (!value.isValid()) return;
    bool ok = false;
    const qint64 kb = value.toString().trimmed().toLongLong(&ok);
    if (ok && kb > 0) {
        SetLogSizeLimit(kb * 1024);
        return;
    }
    ExceptionHandler().set_iLogString(
        QStringLiteral("%1: TamanhoMaximoKB inválido \"%2\"; usado %3 KB")
            .arg(aIniPath, value.toString())
            .arg(kDefaultLogSizeLimit / 1024));
}

void InstallFatalSignalLogFlush() {
    state();  // made now, not inside the handler
    for (int sig : kFatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        struct sigaction previous {};
        if (sigaction(sig, &action, &previous) != 0) continue;
        // Installed twice: keep the handler that was there before the first time.
        if (!(previous.sa_flags & SA_SIGINFO) || previous.sa_sigaction != onFatalSignal)
            gPreviousAction[sig] = previous;
    }
}

bool ClearFile(const QString& aFileName) {
    {
        LogState& s = state();
        InLog busy;
        std::lock_guard<std::mutex> lock(s.pendingLock);
        std::erase_if(s.pending, [&](const PendingEntry& e) { return e.file == aFileName; });
    }
    QString error;
    if (!quillo::WriteFileAtomically(aFileName, QByteArray(), &error)) {
        qWarning().noquote() << "Log: não foi possível limpar" << aFileName << ":" << error;
        return false;
    }
    return true;
}

void LogFailure(const QString& message) {
    ExceptionHandler().set_iLogString(LogContextString(u" - ") + QLatin1StringView(" : ") +
                                      message);
}

ScopedLogContext::ScopedLogContext()
    : FUnit(LogContextUnit.toString()),
      FMethod(LogContextMethod.toString()),
      FStep(LogContextStep.toString()),
      FSteps(StepLog),
      FFileName(LogFileName) {}

ScopedLogContext::~ScopedLogContext() {
    SetLogContext(FUnit, FMethod, FStep);
    StepLog = FSteps;
    LogFileName = FFileName;
}

}  // namespace quillo
