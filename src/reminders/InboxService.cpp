/*
 * Runs the inbox reading for the programs. Each read first checks the inbox settings, the pause
 * kept in "Caixa.pausa" and the account, then fetches from the saved per-mailbox state, either on
 * a worker thread (Start) or on the caller's thread (RunBlocking). Both paths end in finish on the
 * object's own thread. finish logs the fetch's notes, counts refused logins toward the pause,
 * records the found messages into the loans and address marks, and only after that writes the new
 * mailbox state. A shared cancel flag lets Stop end a worker read; its result is then dropped, not
 * recorded.
 */
#include "InboxService.h"

#include "AddressMarks.h"
#include "Clock.h"
#include "Exceptions.h"
#include "InboxSettings.h"
#include "SendPause.h"

#include <QThread>

namespace {
// The inbox pause lives in "Caixa.pausa" and is tied to the two settings files, so prepare can see
// settingsChanged when either one has been edited since the pause.
quillo::TSendPause PauseOf(const QString& aFolder) {
    return quillo::TSendPause(aFolder, QStringLiteral("Caixa.pausa"),
                              {QStringLiteral("Caixa.ini"), QStringLiteral("SMTPConfig.ini")});
}
void Log(const QString& aText) {
    quillo::ExceptionHandler().set_iLogString(aText);
}
}  // namespace

TInboxService::TInboxService(TEmprestimoManager& aLoans, const QString& aSettingsFolder,
                             const QString& aDataFolder, QObject* aParent)
    : QObject(aParent), FLoans(aLoans), FSettingsFolder(aSettingsFolder), FDataFolder(aDataFolder) {
    // Each tick calls Start, which returns false while a worker still runs, so a slow read never
    // overlaps the next tick.
    FTimer.setInterval(kIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Start(); });
}

TInboxService::~TInboxService() {
    // Sets the cancel flag so a worker still reading returns without posting finish to this
    // object.
    Stop();
}

bool TInboxService::p_Paused() const {
    return PauseOf(FSettingsFolder).read().paused;
}

void TInboxService::Resume() {
    if (PauseOf(FSettingsFolder).clear()) Q_EMIT pausedChanged(false);
}

// Yields the account and its saved state, or none. When reading is off, FLastError and the signals
// are left untouched. A pause sets FLastError without any signal. Only an account fault also logs
// and emits failed.
std::optional<TInboxService::Prepared> TInboxService::prepare() {
    const quillo::TInboxConfig config(FSettingsFolder);
    const quillo::TInboxSettings settings = config.read(true);
    if (!settings.enabled) return std::nullopt;
    quillo::TSendPause pause = PauseOf(FSettingsFolder);
    const quillo::TSendPauseState paused = pause.read();
    if (paused.settingsChanged) pause.clear();
    if (paused.paused) {
        FLastError = QStringLiteral(
                         "Leitura da caixa de entrada pausada desde %1 após %2 logins "
                         "recusados: corrija a senha ou clique em Retomar")
                         .arg(paused.since)
                         .arg(paused.failures);
        return std::nullopt;
    }
    QString why;
    auto account = config.account(settings, &why);
    if (!account) {
        FLastError = why;
        Log(why);
        Q_EMIT failed(why);
        return std::nullopt;
    }
    // A state written for another host or user reads as none, so the fetch starts over for that
    // account.
    return Prepared{*account, quillo::TInboxStateFile(FSettingsFolder).read(*account)};
}

bool TInboxService::Start() {
    if (FWorker) return false;
    const auto prepared = prepare();
    if (!prepared) return false;
    // A previous Stop may have left the flag set; without this reset the new read would end at
    // once.
    FCancel->store(false);
    // The worker holds its own reference to the flag, so the atomic stays alive even if the
    // service is destroyed first.
    const auto cancel = FCancel;
    const QDate today = quillo::Today();
    const TImapAccount account = prepared->account;
    const quillo::TInboxState state = prepared->state;
    // The worker gets copies of everything it needs and touches no member while reading. Its
    // result comes back through a queued call, so finish runs on this object's thread.
    QThread* worker = QThread::create([this, account, state, today, cancel] {
        quillo::TInboxFetch fetch = quillo::FetchInbox(account, state, today, cancel.get());
        // A cancelled read records nothing and writes no state, so the next read starts again from
        // the old state.
        if (cancel->load()) return;
        QMetaObject::invokeMethod(
            this, [this, account, fetch] { finish(account, fetch); }, Qt::QueuedConnection);
    });
    FWorker = worker;
    // FWorker is cleared only if it still points at this worker; the thread object is deleted once
    // its finished signal has been handled.
    connect(worker, &QThread::finished, this, [this, worker] {
        if (FWorker == worker) FWorker = nullptr;
        worker->deleteLater();
    });
    worker->start();
    return true;
}

// Example: a paused account sets FLastError in prepare and returns false. Disabled reading leaves
// FLastError as it was.
bool TInboxService::RunBlocking() {
    const auto prepared = prepare();
    if (!prepared) return FLastError.isEmpty();
    finish(prepared->account,
           quillo::FetchInbox(prepared->account, prepared->state, quillo::Today(), FCancel.get()));
    return FLastError.isEmpty();
}

void TInboxService::Stop() {
    if (!FWorker) return;
    FCancel->store(true);
    // Waits at most 3 s. FWorker stays set until the finished handler runs, so p_Busy stays true
    // until then.
    FWorker->wait(3000);
}

void TInboxService::finish(const TImapAccount& aAccount, const quillo::TInboxFetch& aFetch) {
    for (const QString& note : aFetch.notes) Log(note);
    quillo::TSendPause pause = PauseOf(FSettingsFolder);
    if (!aFetch.ok) {
        FLastError = QStringLiteral("Caixa de entrada (%1): %2").arg(aAccount.host, aFetch.error);
        Log(FLastError);
        if (aFetch.failure == quillo::TImapSession::Failure::Login) {
            const quillo::TSendPauseState state = pause.authFailed();
            // Requiring exactly kLimit signals the pause once, on the refusal that reaches the
            // limit, not on each later one.
            if (state.paused && state.failures == quillo::TSendPause::kLimit) {
                Log(QStringLiteral("Leitura da caixa de entrada pausada após %1 logins recusados")
                        .arg(state.failures));
                Q_EMIT pausedChanged(true);
            }
        }
        Q_EMIT failed(FLastError);
        return;
    }
    // A read that got past the login clears the refusals counted so far, so only refusals in a row
    // can reach the pause.
    if (pause.read().failures > 0) pause.clear();
    FLastError.clear();
    // The marks are read from the data folder at each finish, so marks written by another program
    // are kept.
    quillo::TAddressMarks marks(FDataFolder);
    const quillo::TInboxOutcome outcome =
        quillo::ApplyInbox(aFetch.found, FLoans, marks, quillo::Now());
    for (const QString& note : outcome.notes) Log(note);
    // The state moves on only once what was read is recorded: a failed save reads it again.
    if (!outcome.saveFailed &&
        !quillo::TInboxStateFile(FSettingsFolder).write(aAccount, aFetch.state))
        Log(QStringLiteral("Caixa de entrada: estado não gravado em Caixa.estado"));
    Q_EMIT finished(outcome);
}
