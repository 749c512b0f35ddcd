#include "RemindRun.h"

#include "Ciphers.h"
#include "Clock.h"
#include "DesktopNotifier.h"
#include "Document.h"
#include "EndSignals.h"
#include "Globals.h"
#include "Identity.h"
#include "InboxService.h"
#include "Loans.h"
#include "LocaleText.h"
#include "LogFile.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "OverdueRules.h"
#include "OverdueService.h"
#include "RegisterLimits.h"
#include "Registers.h"
#include "SecretSetting.h"
#include "SendPause.h"
#include "SenderLock.h"
#include "SmtpSettings.h"
#include "TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

using quillo::Folders;
using quillo::FolderSet;
using quillo::LoadMailSettings;

namespace {

// Long enough for a whole day's quota against a slow server.
constexpr int kPassTimeoutMs = 30 * 60 * 1000;

void Line(std::FILE* aTo, const QString& aText) {
    std::fprintf(aTo, "%s\n", aText.toUtf8().constData());
    std::fflush(aTo);
}

void Log(const QString& aText) {
    if (quillo::LogFileName.isEmpty()) return;
    quillo::AddLogEntry(QStringLiteral("quillo-remind"), {}, quillo::LogFileName, aText);
}

// Names, sizes and times of the files in the folders: what a pass may have changed.
QStringList FolderState(const QStringList& aFolders) {
    QStringList state;
    for (const QString& folder : aFolders)
        for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
            state << fi.absoluteFilePath() + u'|' + QString::number(fi.size()) + u'|' +
                         QString::number(fi.lastModified().toMSecsSinceEpoch());
    return state;
}

bool CopyFiles(const QString& aFrom, const QString& aTo) {
    if (!QDir().mkpath(aTo)) return false;
    for (const QFileInfo& fi : QDir(aFrom).entryInfoList(QDir::Files))
        if (!QFile::copy(fi.absoluteFilePath(), aTo + u'/' + fi.fileName())) return false;
    return true;
}

// The copy a trial run works on: the loans, their collection logs, the quota calendar and
// the settings the pass reads. Whatever the pass writes goes there and is thrown away; the
// postal codes, only read, stay where they are.
bool ScratchFolders(const FolderSet& aReal, const QString& aScratch, FolderSet& aCopy) {
    aCopy = aReal;
    aCopy.DataFolder = aScratch + QStringLiteral("/dados");
    aCopy.ControlFolder = aScratch + QStringLiteral("/controle");
    aCopy.AppFolder = aScratch + QStringLiteral("/config/");
    if (!CopyFiles(aReal.DataFolder, aCopy.DataFolder) ||
        !CopyFiles(aReal.ControlFolder, aCopy.ControlFolder) || !QDir().mkpath(aCopy.AppFolder))
        return false;
    for (const char* name : {"SMTPConfig.ini", "SessControl.iniEx", "Crash.ini", "QuilloApp.iniEx"})
        if (QFile::exists(aReal.AppFolder + QLatin1String(name)) &&
            quillo::NotARegularFile(aReal.AppFolder + QLatin1String(name)).isEmpty() &&
            !QFile::copy(aReal.AppFolder + QLatin1String(name),
                         aCopy.AppFolder + QLatin1String(name)))
            return false;
    return true;
}

// The quotas of the account's preset, as the program sets them at start; the stored ones of
// the application settings when the preset is not one of the list.
void MailQuotas(TSMTPConfig& aSmtp, const QString& aAppFolder, int& aPerHour, int& aPerDay) {
    const int preset = aSmtp.fields().SMTPTypeIndex;
    if (preset >= 0) {
        TSMTPConfig::MailLimits(preset, aPerHour, aPerDay);
        return;
    }
    TIniManager ini(aAppFolder, QStringLiteral("QuilloApp"), QStringLiteral(".iniEx"));
    const QString section = QStringLiteral("Descanso"), header = QStringLiteral("MaxMail");
    aPerHour = ini.ReadKey(section, QStringLiteral("Hora"), header, QStringLiteral("1"), ktInt)
                   ->p_Value()
                   .toInt();
    aPerDay = ini.ReadKey(section, QStringLiteral("Dia"), header, QStringLiteral("6"), ktInt)
                  ->p_Value()
                  .toInt();
}

// The previous run of the program ended without its clean shutdown (or it runs now).
bool CrashFlagRaised(const QString& aAppFolder) {
    const QString file = aAppFolder + QStringLiteral("Crash.ini");
    if (const QString problem = quillo::NotARegularFile(file); !problem.isEmpty()) {
        Log(problem + QStringLiteral(": sinal de travamento ignorado"));
        return false;
    }
    if (!QFile::exists(file)) return false;
    return QSettings(file, QSettings::IniFormat)
               .value(QStringLiteral("Crash/Crashed"), 0)
               .toInt() == 1;
}

}  // namespace

int RunRemind(const TRemindOptions& aOptions, std::FILE* aOut, std::FILE* aErr) {
    const bool dry = aOptions.dryRun;
    const auto say = [&](const QString& aText) {
        if (aOptions.verbose) Line(aOut, aText);
    };
    const auto fail = [&](const QString& aText) {
        Line(aErr, QStringLiteral("quillo-remind: ") + aText);
        return 2;
    };
    if (aOptions.at) {
        QElapsedTimer since;
        since.start();
        quillo::SetClock([at = *aOptions.at, since] { return at.addMSecs(since.elapsed()); });
    }

    // The settings first: without an account there is nothing to do, and nothing is created.
    FolderSet real = quillo::ComputeFolders();
    const QString smtpIni = real.AppFolder + QStringLiteral("SMTPConfig.ini");
    if (const QString problem = quillo::NotARegularFile(smtpIni); !problem.isEmpty())
        return fail(problem);
    if (!QFileInfo(smtpIni).isFile())
        return fail(QStringLiteral("%1 não existe: configure a conta de e-mail no Quillo (Painel "
                                   "de Controle, SMTP)")
                        .arg(QDir::toNativeSeparators(smtpIni)));
    if (!dry) {
        QString failed;
        if (!quillo::SetUpFolders({}, {}, {}, &failed))
            return fail(QStringLiteral("não foi possível criar a pasta ") +
                        QDir::toNativeSeparators(failed));
        real = Folders();
        quillo::LogFileName = real.AppFolder + QStringLiteral("Log.log");
        quillo::LoadLogSettings(real.AppFolder + QStringLiteral("Log.ini"));
    }
    real.DataFolder = quillo::StoredDataFolder(real);
    QString cipherProblem;
    if (!quillo::LoadCipherSettings(real.AppFolder + QStringLiteral("Cifras.ini"), &cipherProblem))
        Log(cipherProblem);
    if (QString limitProblem; !quillo::LoadRegisterSettings(
            real.AppFolder + QStringLiteral("Registros.ini"), &limitProblem))
        Log(limitProblem);
    LoadMailSettings(real.AppFolder + QStringLiteral("Mail.ini"));

    // A trial works on a copy, so that neither the pass nor the settings change a file.
    // A trial writes nothing, not even a keyring item for the password of its copy.
    if (dry) quillo::SetSecretsReadOnly(true);
    // A trial ended by SIGTERM, SIGINT or SIGHUP takes its copy along: it changed nothing
    // else, so it ends at once. The watch is set before the copy is made and ends after it
    // is removed.
    std::optional<EndSignals> ends;
    // Only a trial has one; it goes with the run, whichever way the run ends.
    std::optional<QTemporaryDir> scratch;
    FolderSet run = real;
    if (dry) {
        ends.emplace();
        QObject::connect(&*ends, &EndSignals::endRequested, [&scratch](int aSignal) {
            if (scratch) scratch->remove();
            std::_Exit(128 + aSignal);
        });
        scratch.emplace(QDir::tempPath() + QStringLiteral("/quillo-remind-XXXXXX"));
        if (!scratch->isValid() || !ScratchFolders(real, scratch->path(), run))
            return fail(QStringLiteral("não foi possível copiar os dados para o ensaio em ") +
                        scratch->path());
    }
    Folders() = run;

    TSMTPConfig smtp;
    smtp.setProgramFolder(real.ProgramFolder);
    smtp.Inicializar(run.AppFolder);
    if (const QString problem = smtp.accountProblem(); !problem.isEmpty()) return fail(problem);
    say(QStringLiteral("Dados: ") + QDir::toNativeSeparators(real.DataFolder));
    say(QStringLiteral("Servidor: ") + smtp.serverAddress());

    quillo::TSenderLock lock(real.AppFolder);
    if (!dry && !lock.tryLock()) {
        const QString text =
            QStringLiteral("Outro programa está enviando os lembretes (%1): passagem pulada")
                .arg(lock.holder());
        Log(text);
        say(text);
        quillo::FlushLog();
        return 0;
    }
    // Logins the server refused three times in a row: nothing is tried again until the
    // settings change (or the program's "Retomar"), so that a wrong password is not offered
    // to the server every quarter of an hour.
    quillo::TSendPause pause(real.AppFolder);
    const quillo::TSendPauseState paused = pause.read();
    if (paused.settingsChanged && !dry && pause.clear())
        Log(QStringLiteral("Envio automático retomado: SMTPConfig.ini mudou desde a pausa"));
    if (paused.paused) {
        const QString text =
            QStringLiteral(
                "%1 desde %2, após %3 logins recusados pelo servidor: passagem pulada "
                "(corrija a senha da conta no Quillo, SMTP, ou clique em Retomar)")
                .arg(TOverdueService::PausedText(), paused.since)
                .arg(paused.failures);
        Log(text);
        Line(aErr, QStringLiteral("quillo-remind: ") + text);
        // Told once per pause on the desktop, as nobody may be looking at the program.
        TDesktopNotifier(real.AppFolder)
            .notifyOnce(
                QStringLiteral("pausa ") + paused.since, TOverdueService::PausedText(),
                QStringLiteral("Desde %1, após %2 logins recusados. Corrija a senha da conta "
                               "no Quillo (Painel de Controle, SMTP).")
                    .arg(paused.since)
                    .arg(paused.failures));
        lock.unlock();
        quillo::FlushLog();
        return 2;
    }
    const QStringList before = FolderState({real.DataFolder, real.ControlFolder});

    int sent = 0;
    QList<TSendFailure> failures;
    bool finished = true;
    {
        Registers registers(run);
        int perHour = 0, perDay = 0;
        MailQuotas(smtp, run.AppFolder, perHour, perDay);
        registers.startCalendar(perDay, perHour, quillo::ShortDateText(quillo::Today()));
        say(QStringLiteral("Cotas: %1 por hora, %2 por dia").arg(perHour).arg(perDay));

        // The recalculation the program makes at the start of a session, by the same rule.
        quillo::TSessionControl session(run.AppFolder);
        session.SessionRead();
        if (session.NeedsRecalculation(CrashFlagRaised(run.AppFolder), quillo::Now())) {
            const int changed =
                quillo::RecalculateCollections(registers.emprestimos(), quillo::Now());
            say(QStringLiteral("Datas de cobrança recalculadas: %1 empréstimo(s)").arg(changed));
        }

        TOverdueService service(registers.emprestimos(), registers.calendar());
        service.set_p_Account(&smtp);
        service.set_p_InboxFolders(run.AppFolder, run.DataFolder);
        if (!dry) service.set_p_PauseFolder(real.AppFolder);
        if (dry) {
            auto printing = std::make_shared<QMutex>();
            service.set_p_Sender([aOut, printing](const TSmtpTransport&, const TMailMessage& aMail,
                                                  QString*, QStringList*) {
                QMutexLocker hold(printing.get());
                Line(aOut, QStringLiteral("Enviaria para %1: %2").arg(aMail.to, aMail.subject));
                return true;
            });
        }
        QObject::connect(&service, &TOverdueService::activity, [&](const QString& a) { say(a); });
        QObject::connect(&service, &TOverdueService::reminderSent, [&](const QString& aID) {
            ++sent;
            say(QStringLiteral("Lembrete aceito pelo servidor: ") + aID);
        });
        TDesktopNotifier notifier(real.AppFolder);
        QObject::connect(&service, &TOverdueService::sendFailed, [&](const TSendFailure& f) {
            Line(aErr, QStringLiteral("quillo-remind: lembrete de %1 para %2 não enviado: %3")
                           .arg(f.loanID, f.address, f.reason));
            // Once per loan and reason: a server down all day is told once, not every 15 minutes.
            if (!dry)
                notifier.notifyOnce(
                    QStringLiteral("falha ") + f.loanID + u' ' + f.reason,
                    QStringLiteral("Lembrete não enviado"),
                    QStringLiteral("%1 (%2): %3").arg(f.loanID, f.address, f.reason));
        });
        service.RunPass(QStringLiteral("None"));
        finished = service.waitIdle(kPassTimeoutMs);
        failures = service.failures();
        // The answers to the reminders, read after the pass (a trial run reads nothing).
        if (!dry) {
            TInboxService inbox(registers.emprestimos(), real.AppFolder, real.DataFolder);
            QObject::connect(&inbox, &TInboxService::finished, [&](const quillo::TInboxOutcome& o) {
                for (const QString& id : o.replyLoans)
                    notifier.notifyOnce(
                        QStringLiteral("resposta ") + id + u' ' +
                            quillo::DateTimeText(quillo::Now()).left(10),
                        QStringLiteral("Resposta nova a um lembrete"),
                        QStringLiteral("%1 respondeu. Veja em Respostas novas, no Quillo.")
                            .arg(id));
                if (o.replies + o.autoReplies + o.bounces > 0)
                    say(QStringLiteral("Caixa de entrada: %1 resposta(s), %2 automática(s), %3 "
                                       "devolução(ões)")
                            .arg(o.replies)
                            .arg(o.autoReplies)
                            .arg(o.bounces));
            });
            if (!inbox.RunBlocking())
                Line(aErr, QStringLiteral("quillo-remind: ") + inbox.p_LastError());
        }
    }

    QString summary = (dry ? QStringLiteral("Ensaio: %1 lembrete(s) seriam enviados")
                           : QStringLiteral("Passagem feita: %1 lembrete(s) enviado(s)"))
                          .arg(sent);
    if (!failures.isEmpty()) summary += QStringLiteral(", %1 falha(s)").arg(failures.size());
    if (!finished) summary += QStringLiteral(", o servidor não respondeu a tempo");
    Log(summary);
    if (dry || aOptions.verbose) Line(aOut, summary);
    // The running program reads again what this pass changed before its own next pass.
    if (!dry && FolderState({real.DataFolder, real.ControlFolder}) != before)
        quillo::TRegistersMark(real.AppFolder).bump();
    lock.unlock();
    quillo::FlushLog();
    return failures.isEmpty() && finished ? 0 : 1;
}
