/*
 * Keeps the loan register. TEmprestimo holds one loan's fields, derives its identifier and books
 * its reminder dates in the sending calendar. TEmprestimoManager holds the list, indexes it, and
 * reads and writes its document. Reading records each loan's base fields for later merges and
 * notes whether its section already matches what a save writes. Saving merges first when the file
 * changed, takes in a reminder journal, then writes only changed sections when it can. A return
 * writes a mark file first, then the history, then the register, and clears the mark last, so a
 * return cut off partway is settled at the next read.
 */
#include "Loans.h"

#include "Conflicts.h"

#include "BackgroundWriter.h"
#include "Clock.h"
#include "Exceptions.h"
#include "Globals.h"
#include "LoanExtras.h"
#include "LoanSections.h"
#include "LocaleText.h"
#include "MissingKeys.h"
#include "ReminderText.h"
#include "Routines.h"

#include <QDir>
#include <QFile>
#include <QSet>

using quillo::Exception;
using quillo::ExceptionHandler;
using quillo::FixTrailingChar;
using quillo::Folders;
using quillo::GetField;
using quillo::IsLoanSectionAsWritten;
using quillo::LoanSectionFields;
using quillo::WriteLoanSection;

namespace {
// Passed as the last argument of every document read and write. It is also stored as the due date
// of a loan with no term.
const QString kNone = QStringLiteral("None");
const QChar kTab = u'\t';

// Index key for a thing, with both parts upper-cased so lookups ignore case: ("Livro","a1") gives
// "LIVRO\tA1".
QString thingKey(const QString& aTipo, const QString& aID) {
    return aTipo.toUpper() + kTab + aID.toUpper();
}
}  // namespace

// Each term text is a function-local static. It is built once, and the reference returned stays
// valid for callers that compare against it.
const QString& TEmprestimo::Indeterminado() {
    static const QString s = QStringLiteral("Indeterminado");
    return s;
}
const QString& TEmprestimo::DataDeVencimento() {
    static const QString s = QStringLiteral("Data de vencimento");
    return s;
}
const QString& TEmprestimo::Dias() {
    static const QString s = QStringLiteral("Dias");
    return s;
}

// Called by EmprestimoIns for every new loan. FOwner lets the setters mark the indexes stale and
// lets computeID ask for a distinct identifier.
void TEmprestimo::attach(const QString& aDataFolder, TCtrlDataMan* aCalendar,
                         TEmprestimoManager* aOwner) {
    FDataFolder = aDataFolder;
    FCalendar = aCalendar;
    FOwner = aOwner;
}

// Only sets a flag on the owner: the indexes are rebuilt on the next lookup, in rebuildIndexes.
void TEmprestimo::indexChanged() {
    if (FOwner) FOwner->FIndexStale = true;
}

void TEmprestimo::set_p_ID(const QString& a) {
    FID = a;
    indexChanged();
}
// Every part of the identifier rule goes through computeID. The identifier and the thing are also
// index keys, so they mark the indexes stale.
void TEmprestimo::set_p_Eu(const QString& a) {
    FEu = a;
    computeID();
}
void TEmprestimo::set_p_Quem(const QString& a) {
    FQuem = a;
    computeID();
}
void TEmprestimo::set_p_OQ(const QString& a) {
    FOQ = a;
    indexChanged();
    computeID();
}
void TEmprestimo::set_p_DataCad(const QString& a) {
    FDataCad = a;
    computeID();
}
void TEmprestimo::set_p_HoraCad(const QString& a) {
    FHoraCad = a;
    computeID();
}

// Choosing no term clears the due date to kNone. Choosing any other term leaves the due date as it
// was.
void TEmprestimo::set_p_CobraQuando(const QString& a) {
    FCobraQuando = a;
    if (a == Indeterminado()) FDataAtrazo = kNone;
}

// The callback fires on every call, even when the value does not change. This includes loading,
// since initialize sets the flag for each loan it reads.
void TEmprestimo::set_p_Devolvido(bool a) {
    FDevolvido = a;
    indexChanged();
    if (FOnDevolution) FOnDevolution(FID);
}

void TEmprestimo::computeID() {
    // The identifier names the collection log: once the log is open it stays.
    if (FCobrancaManager) return;
    // While loading, the setters run one by one and HoraCad comes last, so the identifier is
    // derived only once all five parts are set.
    if (FEu.isEmpty() || FQuem.isEmpty() || FOQ.isEmpty() || FDataCad.isEmpty() ||
        FHoraCad.isEmpty())
        return;
    const auto d = quillo::TextToDate(FDataCad);
    const auto t = quillo::TextToTime(FHoraCad);
    if (!d || !t) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimo: data \"%1\" ou hora \"%2\" de cadastro inválida; "
                           "identificador mantido")
                .arg(FDataCad, FHoraCad));
        return;
    }
    // Kept as it always was, though it joins day, month and time without padding (11/01
    // and 01/11 give the same text): stored loans and their logs are named by it.
    const QString rule =
        QStringList{GetField(FEu, 1, kTab),
                    GetField(FQuem, 1, kTab),
                    GetField(FOQ, 1, kTab),
                    GetField(FOQ, 2, kTab),
                    QStringLiteral("%1%2%3").arg(d->year()).arg(d->month()).arg(d->day()),
                    QStringLiteral("%1%2%3").arg(t->hour()).arg(t->minute()).arg(t->second())}
            .join(u'_');
    // While the owner is loading, distinctID returns the rule unchanged. A loan with no owner
    // takes the rule as it is.
    FID = FOwner ? FOwner->distinctID(rule, *this) : rule;
    indexChanged();
}

// Overdue here means one of the reminder dates is today. The result is also stored in FAtrazado.
bool TEmprestimo::Atrazado() {
    FAtrazado = false;
    const QDate today = quillo::Today();
    for (const QString& text : FDatasCobranca) {
        const auto d = quillo::TextToDate(text);
        if (!d) break;
        if (*d == today) {
            FAtrazado = true;
            break;
        }
    }
    return FAtrazado;
}

// Returned loans and loans with no term are never past due. Otherwise a loan is past due after its
// due day, and on the due day once the time passes the sending hour, or midnight when that hour
// does not parse. With a sending hour of 14:00, the due day is past due at 14:00:30 but not at
// 13:59.
bool TEmprestimo::PastDue(const QDateTime& aNow) const {
    if (FDevolvido || FCobraQuando == Indeterminado()) return false;
    const auto due = quillo::TextToDate(FDataAtrazo);
    if (!due) return false;
    if (aNow.date() != *due) return aNow.date() > *due;
    const auto hour = quillo::TextToTime(FCobraHoraEnvio);
    return aNow.time() > hour.value_or(QTime(0, 0));
}

QString TEmprestimo::StatusText(const QDateTime& aNow) const {
    return PastDue(aNow) ? QStringLiteral("Atrazado") : QStringLiteral("Em dia");
}

namespace {
// Result for the paths that book nothing: date and asked keep the defaults of TScheduleResult.
TScheduleResult nothingAdded(TScheduleResult::Outcome aOutcome, const QString& aMessage) {
    TScheduleResult r;
    r.outcome = aOutcome;
    r.message = aMessage;
    return r;
}
}  // namespace

// Asks the calendar for a slot on aFirst at the sending hour, and the calendar may move it to a
// later free day. The date text that comes back is appended to the reminder dates whether or not
// it was reserved. Without a calendar, the asked date is appended.
TScheduleResult TEmprestimo::book(const QDate& aFirst) {
    TScheduleResult r;
    r.asked = aFirst;
    const QString first = quillo::ShortDateText(aFirst);
    QString data = first;
    if (!FCalendar) {
        r.outcome = TScheduleResult::Unreserved;
        r.message = QStringLiteral("sem calendário de envios: nenhum envio foi reservado");
    } else {
        const TBooking booking = FCalendar->BookForID(first, FCobraHoraEnvio, FID);
        data = booking.data;
        if (booking.booked()) {
            r.outcome = TScheduleResult::Booked;
            if (data != first)
                r.message = QStringLiteral(
                    "a data pedida não tinha vaga para envio no horário escolhido; "
                    "ficou para o primeiro dia com vaga");
        } else {
            r.outcome = TScheduleResult::Unreserved;
            r.message = QStringLiteral("nenhum envio foi reservado: ") + booking.reason;
        }
    }
    FDatasCobranca << data;
    // When the appended text does not parse, the result reports the asked date.
    r.date = quillo::TextToDate(data).value_or(aFirst);
    return r;
}

// Books the reminder that follows the last one. This needs a term, an earlier reminder date, a
// count still under the cap, a last date that parses, and a calendar. With the last reminder on
// day D and an interval of 3, it asks for D+3.
TScheduleResult TEmprestimo::cobrar() {
    if (FCobraQuando != DataDeVencimento() && FCobraQuando != Dias())
        return nothingAdded(TScheduleResult::NotNeeded,
                            QStringLiteral("empréstimo sem prazo: não há datas de cobrança"));
    if (FDatasCobranca.isEmpty())
        return nothingAdded(TScheduleResult::Refused,
                            QStringLiteral("não há data de cobrança anterior a seguir"));
    // Users asked for a cap on repeated reminders: 0 means without limit.
    if (FCobraECVezes > 0 && FDatasCobranca.size() >= FCobraECVezes)
        return nothingAdded(
            TScheduleResult::NotNeeded,
            QStringLiteral("as %1 cobranças previstas já foram agendadas").arg(FCobraECVezes));
    const auto last = quillo::TextToDate(FDatasCobranca.last());
    if (!last) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimo %1: data de cobrança inválida \"%2\"")
                .arg(FID, FDatasCobranca.last()));
        return nothingAdded(TScheduleResult::Refused,
                            QStringLiteral("a última data de cobrança \"%1\" é inválida")
                                .arg(FDatasCobranca.last()));
    }
    if (!FCalendar) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimo %1: sem calendário de envios").arg(FID));
        return nothingAdded(TScheduleResult::Refused, QStringLiteral("sem calendário de envios"));
    }
    int interval = FCobraECInterval;
    QString note;
    if (interval < 1) {
        // Never backwards nor on the same day again: the default interval.
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimo %1: intervalo de cobrança inválido (%2); usado 3")
                .arg(FID)
                .arg(interval));
        note = QStringLiteral("intervalo de cobrança inválido (%1); usado 3 dias").arg(interval);
        interval = 3;
    }
    // book has just appended the new date, so dataFind receives the date just booked. The calendar
    // is saved after every booking.
    TScheduleResult r = book(last->addDays(interval));
    FCalendar->dataFind(FDatasCobranca.last());
    FCalendar->save();
    // The interval note goes first: "note; booking message", or the note alone.
    if (!note.isEmpty())
        r.message = r.message.isEmpty() ? note : note + QStringLiteral("; ") + r.message;
    return r;
}

// Sets the due date from the term and books the first reminder on it. A term kind this code does
// not know becomes no term. For "Dias" with " 10 ", the text is trimmed to 10, stored as "10", and
// the due date is today plus ten days.
TScheduleResult TEmprestimo::ScheduleNewLoan() {
    const QDate today = quillo::Today();
    if (FCobraQuando == Dias()) {
        bool ok = false;
        const int days = FCobraQuandoTempo.trimmed().toInt(&ok);
        if (!ok) {
            ExceptionHandler().set_iLogString(
                QStringLiteral("Empréstimo %1: prazo em dias inválido \"%2\"")
                    .arg(FID, FCobraQuandoTempo));
            return nothingAdded(
                TScheduleResult::Refused,
                QStringLiteral("prazo em dias inválido \"%1\"").arg(FCobraQuandoTempo));
        }
        // The term is stored normalized, so a later read gets the same plain number.
        FCobraQuandoTempo = QString::number(days);
        const QDate due = today.addDays(days);
        FDataAtrazo = quillo::ShortDateText(due);
        return book(due);
    }
    if (FCobraQuando == DataDeVencimento()) {
        const auto due = quillo::TextToDate(FCobraQuandoTempo);
        if (!due) {
            ExceptionHandler().set_iLogString(
                QStringLiteral("Empréstimo %1: data de vencimento inválida \"%2\"")
                    .arg(FID, FCobraQuandoTempo));
            return nothingAdded(
                TScheduleResult::Refused,
                QStringLiteral("data de vencimento inválida \"%1\"").arg(FCobraQuandoTempo));
        }
        FCobraQuandoTempo = quillo::ShortDateText(*due);
        FDataAtrazo = FCobraQuandoTempo;
        return book(*due);
    }
    // Any other term kind, empty included, is rewritten as no term. PastDue, cobrar and getInfo
    // then treat it as such.
    FCobraQuando = Indeterminado();
    FCobraQuandoTempo = Indeterminado();
    FDataAtrazo = kNone;
    return nothingAdded(TScheduleResult::NotNeeded,
                        QStringLiteral("prazo indeterminado: não há datas de cobrança"));
}

// Opens the collection log only once, under the current identifier, which computeID keeps from
// then on. While loading, the log follows the register's loading mode; otherwise it is read
// eagerly.
void TEmprestimo::CobraCreate() {
    if (FCobrancaManager) return;
    const bool loading = FOwner && FOwner->FLoading;
    FCobrancaManager = std::make_unique<TCobrancaManager>(
        FID, FDataFolder, loading ? FOwner->FLogLoading : TLogLoading::Eager);
    // A log opened for a loan being registered is written even empty: its file keeps the
    // identifier taken after the loan is returned.
    FLogIsNew = !loading;
}

// Nothing is written when no log is open, or when a log opened by loading has not changed. A
// failed save leaves FLogIsNew set, so the next save tries again.
bool TEmprestimo::CobraSave() {
    if (!FCobrancaManager || (!FLogIsNew && !FCobrancaManager->p_Modified())) return true;
    if (!FCobrancaManager->Save()) return false;
    FLogIsNew = false;
    return true;
}

// Copies the stored values only. Folder, calendar, owner, log, the deleted mark and the on-disk
// bookkeeping stay as they are, and callers set these themselves. FID is assigned directly, so
// computeID does not run.
void TEmprestimo::copyFrom(const TEmprestimo& o) {
    FID = o.FID;
    FEu = o.FEu;
    FQuem = o.FQuem;
    FOQ = o.FOQ;
    FParaDE = o.FParaDE;
    FMyMail = o.FMyMail;
    FCobraAuto = o.FCobraAuto;
    FCobraEmail = o.FCobraEmail;
    FCobraTel = o.FCobraTel;
    FCobraQuando = o.FCobraQuando;
    FCobraQuandoTempo = o.FCobraQuandoTempo;
    FCobraHoraEnvio = o.FCobraHoraEnvio;
    FCobraECVezes = o.FCobraECVezes;
    FCobraECInterval = o.FCobraECInterval;
    FCobraEmailText = o.FCobraEmailText;
    FItens = o.FItens;
    FEstado = o.FEstado;
    FEmails = o.FEmails;
    FFones = o.FFones;
    FDevolvido = o.FDevolvido;
    FDataCad = o.FDataCad;
    FHoraCad = o.FHoraCad;
    FDataAtrazo = o.FDataAtrazo;
    FAtrazado = o.FAtrazado;
    FDatasCobranca = o.FDatasCobranca;
    FExtras = o.FExtras;
    indexChanged();
}

// Lines for the detail view, where empty strings are spacing. The contact history comes from the
// open log; without one, only the extras' lines follow the heading.
QStringList TEmprestimo::getInfo() const {
    QStringList info;
    info << QStringLiteral("O Objeto: ") + FOQ;
    info << FItens << QString() << FEstado << QString() << QString();
    info << QStringLiteral("Emprestado para: ") + FQuem << QString();
    info << QStringLiteral("Está ") + StatusText(quillo::Now()) << QString() << QString();
    info << QStringLiteral("Foi emprestado em: ") + FDataCad;
    info << QStringLiteral("Você emprestou por: ") + FCobraQuando;
    if (FCobraQuando == Indeterminado())
        info << QStringLiteral("Tempo Indeterminado");
    else if (FCobraQuando == DataDeVencimento())
        info << QStringLiteral("até a data: ") + FCobraQuandoTempo;
    else if (FCobraQuando == Dias())
        info << FCobraQuandoTempo + QStringLiteral(" dias");
    else
        info << QString();
    info << QString() << QString();
    info << QStringLiteral("Histórico de contatos");
    if (!FCobrancaManager) return info << quillo::LoanExtraInfo(*this);
    const auto& entries = FCobrancaManager->cobrancas();
    // Every contact, whatever day it is: a call logged today must show right away, and
    // after the due day as much as on it.
    for (const auto& c : entries) {
        const QString when = (c->p_Data() + u' ' + c->p_Hora()).trimmed();
        if (c->p_EmailEnviado()) info << QStringLiteral("Email enviado: ") + when << QString();
        // A call shows when it was registered or has a number, followed by its note and a blank
        // line.
        if (c->p_FonemaRegistrado() || !c->p_Fonema().p_Fone().isEmpty()) {
            info << QStringLiteral("Ligação em %1 para %2").arg(when, c->p_Fonema().p_Fone());
            info << c->p_Fonema().p_Obs() << QString();
        }
    }
    return info << quillo::LoanExtraInfo(*this);
}

// An empty path means the program's data folder.
TEmprestimoManager::TEmprestimoManager(const QString& aFileName, const QString& aPath,
                                       TCtrlDataMan* aCalendar)
    : FFIleName(aFileName),
      FPath(aPath.isEmpty() ? Folders().DataFolder : aPath),
      FCalendar(aCalendar) {}

QString TEmprestimoManager::documentFileName() const {
    return FixTrailingChar(FPath, u'/', true) + FFIleName + QStringLiteral(".empst");
}

// The list no longer matches the document, so the next save rewrites every section.
void TEmprestimoManager::Clear() {
    FEmprestimos.clear();
    FSectionsInStep = false;
    FIndexStale = true;
}

// Callers then reach the new loan through p_EmprestimoAtu, as initialize and takeFrom do.
void TEmprestimoManager::EmprestimoIns() {
    FEmprestimos.add()->attach(FPath, FCalendar, this);
    FIndexStale = true;
}

// Appends "-2", "-3" and so on until no other loan holds the identifier. For a loan with no open
// log, no log file on disk may hold it either. If rule "X" is held by another loan and "X-2" is
// free, the result is "X-2".
QString TEmprestimoManager::distinctID(const QString& aRuleID, const TEmprestimo& aLoan) {
    if (FLoading) return aRuleID;
    auto inUse = [&](const QString& id) {
        for (const auto& e : FEmprestimos.items())
            if (e.get() != &aLoan && e->p_ID() == id) return true;
        // The log of a returned loan stays on disk under its identifier.
        return !aLoan.p_CobrancaManager() &&
               QFile::exists(TCobrancaManager::DocumentFileNameOf(id, FPath));
    };
    QString id = aRuleID;
    for (int n = 2; inUse(id); ++n) id = aRuleID + u'-' + QString::number(n);
    // Logged only when the suffix is new for this loan, so recomputing an identifier that is
    // already suffixed stays quiet.
    if (id != aRuleID && id != aLoan.p_ID())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimo: o identificador \"%1\" já está em uso; o novo empréstimo "
                           "fica com \"%2\"")
                .arg(aRuleID, id));
    return id;
}

void TEmprestimoManager::EmprestimoDel(bool aDel) {
    if (p_EmprestimoAtu()) p_EmprestimoAtu()->Delete(aDel);
}

// Each identifier and each thing maps to the first index that holds it. Later duplicates are not
// indexed, so lookups reach the earliest.
void TEmprestimoManager::rebuildIndexes() {
    if (!FIndexStale) return;
    FByID.clear();
    FByThing.clear();
    for (int i = 0; i < p_Count(); ++i) {
        const TEmprestimo& e = *FEmprestimos.at(i);
        if (!FByID.contains(e.p_ID())) FByID.insert(e.p_ID(), i);
        const QString key = thingKey(GetField(e.p_OQ(), 1, kTab), GetField(e.p_OQ(), 2, kTab));
        if (!FByThing.contains(key)) FByThing.insert(key, i);
    }
    FIndexStale = false;
}

int TEmprestimoManager::findByID(const QString& aID) {
    rebuildIndexes();
    // An unknown identifier passes -1 to select. DarBaixa reads a negative result as not found.
    return FEmprestimos.select(FByID.value(aID, -1));
}

int TEmprestimoManager::renamePerson(const QString& aOldAlias, const QString& aOldName,
                                     const QString& aNewAlias, const QString& aNewName) {
    // Both alias and name must match, ignoring case.
    const auto names = [&](const QString& aParty) {
        return GetField(aParty, 1, kTab).compare(aOldAlias, Qt::CaseInsensitive) == 0 &&
               GetField(aParty, 2, kTab).compare(aOldName, Qt::CaseInsensitive) == 0;
    };
    const QString party = aNewAlias + kTab + aNewName;
    int changed = 0;
    for (const auto& e : FEmprestimos.items()) {
        const bool eu = names(e->p_Eu()), quem = names(e->p_Quem());
        if (!eu && !quem) continue;
        // The setters recompute the identifier from the new name. Putting the old identifier back
        // keeps the section and the collection log under their names.
        const QString id = e->p_ID();
        if (eu) e->set_p_Eu(party);
        if (quem) e->set_p_Quem(party);
        if (e->p_ID() != id) e->set_p_ID(id);
        ++changed;
    }
    return changed;
}

bool TEmprestimoManager::verifyObject(const QString& aTipo, const QString& aID) {
    rebuildIndexes();
    const int i = FByThing.value(thingKey(aTipo, aID), -1);
    // True only when the loan indexed for that thing has not been returned.
    return i >= 0 && !FEmprestimos.at(i)->p_Devolvido();
}

// Reports loans with no term, loans with a reminder today, and loans with a courtesy reminder due.
// FProcessMessages, when set, runs before each loan. Atrazado, which also updates the loan's
// stored flag, is evaluated only for loans that have a term.
void TEmprestimoManager::findAtrazados(const QString&) {
    for (const auto& e : FEmprestimos.items()) {
        if (FProcessMessages) FProcessMessages();
        // A courtesy reminder before the due date goes through the same pass.
        if (e->p_CobraQuando() == TEmprestimo::Indeterminado() || e->Atrazado() ||
            quillo::CourtesyDue(*e, quillo::Today())) {
            if (FOnFindAtrazado) FOnFindAtrazado(e->p_ID());
        }
    }
}

// Visits every loan by index through findMine, which selects each in turn.
void TEmprestimoManager::findMines(const QString&) {
    for (int i = 0; i < p_Count(); ++i) {
        // A failing line or handler is logged; the other loans are still listed.
        try {
            findMine(i);
        } catch (const Exception& ex) {
            ExceptionHandler().set_iLogString(QStringLiteral("FindMynes ERROR ") + ex.message());
        } catch (const std::exception& ex) {
            ExceptionHandler().set_iLogString(QStringLiteral("FindMynes ERROR ") +
                                              QString::fromLocal8Bit(ex.what()));
        }
    }
}

// Selects the loan, so after findMines the last loan stays selected. It then sends a tab-joined
// line: parties, thing type and identifier, registration date, identifier, status and direction.
void TEmprestimoManager::findMine(int aIndex) {
    FEmprestimos.select(aIndex);
    TEmprestimo& e = *p_EmprestimoAtu();
    const QString line = QStringList{GetField(e.p_Eu(), 1, kTab),
                                     GetField(e.p_Quem(), 1, kTab),
                                     GetField(e.p_OQ(), 1, kTab),
                                     GetField(e.p_OQ(), 2, kTab),
                                     e.p_DataCad(),
                                     e.p_ID(),
                                     e.StatusText(quillo::Now()),
                                     QStringLiteral("Quillo ") + e.p_ParaDe()}
                             .join(kTab);
    if (FOnFindMines) FOnFindMines(line);
}

TEmprestimoManager::~TEmprestimoManager() {
    // Whoever reads the document next, in this run or the next, reads this register's last save.
    quillo::WaitForBackgroundWrites(documentFileName());
}

void TEmprestimoManager::openDocument() {
    FManager = std::make_unique<TIniManager>(FPath, FFIleName, QStringLiteral(".empst"));
    // With thousands of loans writing the document takes longer than a window may wait.
    FManager->set_p_WriteInBackground(true);
    // A save after one loan changed renders that loan's section, not the thousands kept.
    FManager->set_p_KeepRenderedSections(true);
}

// Appends one loan per section and fills it from that section's keys, collecting the missing
// required keys per section for TMissingKeys. Afterwards FStamp is the file as read. Unless the
// manager reads only for a merge, interrupted returns and the journal are then applied.
void TEmprestimoManager::initialize() {
    // Before the file is read: another writer replacing it meanwhile makes the save merge.
    const quillo::TFileStamp stamp = quillo::TFileStamp::Of(documentFileName());
    openDocument();
    FManager->GetSectionList();
    const QStringList sections = FManager->p_SectionList();
    // Loading appends: loans already held have no section in this document.
    FSectionsInStep = FEmprestimos.empty();
    // FLoading makes distinctID keep stored identifiers and CobraCreate open logs in the
    // register's loading mode, not as new logs.
    FLoading = true;
    // Older files lack keys in every loan, and so do their collection logs: one entry each.
    TMissingKeys missingKeys(QStringLiteral("Empréstimos ") + FManager->FileName(),
                             QStringLiteral("empréstimo"), QStringLiteral("empréstimos"));
    TMissingKeys missingInLogs(QStringLiteral("Cobranças em ") + FPath,
                               QStringLiteral("registro de cobrança"),
                               QStringLiteral("registros de cobrança"));
    for (const QString& section : sections) {
        EmprestimoIns();
        TEmprestimo& e = *p_EmprestimoAtu();
        QStringList missing;
        auto text = [&](const char* key, bool required = true) {
            TIniKeyRef k =
                FManager->ReadKey(section, QLatin1StringView(key), kNone, QString(), ktString);
            // A detached key means the section lacks it. A required key is noted as missing and
            // read as empty.
            if (k.isDetached()) {
                if (required) missing << QLatin1StringView(key);
                return QString();
            }
            return k->AsString();
        };
        auto flag = [&](const char* key) {
            TIniKeyRef k = FManager->ReadKey(section, QLatin1StringView(key), kNone,
                                             QStringLiteral("0"), ktBool);
            if (k.isDetached()) missing << QLatin1StringView(key);
            return k->AsBool();
        };
        auto number = [&](const char* key, int fallback) {
            TIniKeyRef k = FManager->ReadKey(section, QLatin1StringView(key), kNone,
                                             QString::number(fallback), ktInt);
            if (k.isDetached()) missing << QLatin1StringView(key);
            return k->AsInt();
        };
        // Read before the other setters, which may derive an identifier from the rule. The stored
        // one is then set over it.
        const QString id = text("ID");
        e.set_p_Eu(text("EU"));
        e.set_p_Quem(text("PQuem"));
        e.set_p_OQ(text("OQ"));
        e.set_p_DataCad(text("DataCad"));
        e.set_p_HoraCad(text("HoraCad"));
        // The stored identifier names the section and the collection log (and may carry a
        // suffix that made it distinct): it is kept. Without one, the rule's, or the section's.
        if (!id.isEmpty())
            e.set_p_ID(id);
        else if (e.p_ID().isEmpty())
            e.set_p_ID(section);
        e.set_p_ParaDe(text("ParaDe"));
        e.set_p_CobraQuando(text("CobraQuando"));
        e.set_p_CobraQuandoTempo(text("CobraQuandoTempo"));
        e.set_p_CobraHoraEnvio(text("HoraEnvio"));
        e.set_p_DataAtrazo(text("DataAtrazo"));
        // MyMail is optional: when absent it is not reported as missing.
        e.set_p_MyMail(text("MyMail", false));
        e.set_p_Devolvido(flag("Devolvido"));
        e.set_p_CobraAuto(flag("CobraAuto"));
        e.set_p_CobraEmail(flag("CobraEmail"));
        e.set_p_CobraTel(flag("CobraTel"));
        e.set_p_AtrazadoFlag(flag("Atrazado"));
        e.set_p_CobraECVezes(number("CobraECVezes", 0));
        // An interval below 1 is logged and replaced by 3. Such a section never counts as in step,
        // so the next save rewrites it.
        const int interval = number("CobraECInterval", 3);
        if (interval < 1)
            ExceptionHandler().set_iLogString(
                QStringLiteral(
                    "Empréstimos %1: \"%2\" com intervalo de cobrança inválido (%3); usado 3")
                    .arg(FManager->FileName(), section)
                    .arg(interval));
        e.set_p_CobraECInterval(interval < 1 ? 3 : interval);
        e.p_Items() = FManager->ReadMult(section, QStringLiteral("Itens"), kNone);
        e.p_Estado() = FManager->ReadMult(section, QStringLiteral("Estado"), kNone);
        e.p_CobraEmailText() = FManager->ReadMult(section, QStringLiteral("EmailText"), kNone);
        // Older texts name the people and the thing in placeholders no sending fills.
        quillo::ModernizePlaceholders(e.p_CobraEmailText());
        e.p_fones() = FManager->ReadMult(section, QStringLiteral("Fones"), kNone);
        e.p_Emails() = FManager->ReadMult(section, QStringLiteral("Emails"), kNone);
        e.p_DatasCobranca() = FManager->ReadMult(section, QStringLiteral("DatasCobra"), kNone);
        // An extra is stored on the loan only when it holds lines, matching what WriteLoanSection
        // writes.
        for (const QString& key : quillo::LoanExtraKeys())
            if (const QStringList& lines = FManager->ReadMult(section, key, kNone);
                !lines.isEmpty())
                e.p_Extra(key) = lines;
        // Dates that do not parse are logged and kept as they are.
        QStringList badDates;
        for (const QString& d : e.p_DatasCobranca())
            if (!quillo::TextToDate(d)) badDates << d;
        if (!badDates.isEmpty())
            ExceptionHandler().set_iLogString(
                QStringLiteral("Empréstimos %1: \"%2\" com datas de cobrança inválidas: %3")
                    .arg(FManager->FileName(), section, badDates.join(QStringLiteral(", "))));
        missingKeys.add(section, missing);
        // The loan as the file holds it. mergeFromDisk and takeJournal compare against this to
        // tell local changes apart.
        e.FBaseFields = LoanSectionFields(e);
        e.FOnDisk = true;
        // A section read exactly as a save writes it need not be written until it changes.
        if (FSectionsInStep && interval >= 1 && id == section && e.p_ID() == section &&
            FManager->GetSection(section) && IsLoanSectionAsWritten(*FManager->p_Section(), e)) {
            e.FStoredSection = section;
            e.FStoredFields = e.FBaseFields;
        } else {
            FSectionsInStep = false;
        }
        e.CobraCreate();
        EmprestimoUpdate();
    }
    FLoading = false;
    FStamp = stamp;
    // A manager reading only to merge leaves the returns and the journal alone, so it sees the
    // file exactly as written.
    if (!FAsOnDisk) {
        dropInterruptedReturns();
        takeJournal();
    }
}

QString TEmprestimoManager::journalFolder() const {
    return QDir(FPath).filePath(QStringLiteral("Diario"));
}

QString TEmprestimoManager::journalFileName() const {
    return QDir(journalFolder()).filePath(FFIleName + QStringLiteral(".empst"));
}

// Rewrites the whole journal with every loan journaled since the last save, in register order. The
// identifier stays in FJournaled even if writing fails, so the next write includes it.
// FJournalStamp remembers this write, so the register recognizes the file as its own.
bool TEmprestimoManager::journalLoan(const QString& aID) {
    if (!byID(aID)) return false;
    if (!FJournaled.contains(aID)) FJournaled << aID;
    if (!QDir().mkpath(journalFolder())) return false;
    TIniManager journal(journalFolder(), FFIleName, QStringLiteral(".empst"));
    journal.Clear();
    // One walk over the register, however many loans the journal holds.
    const QSet<QString> ids(FJournaled.cbegin(), FJournaled.cend());
    for (const auto& e : FEmprestimos.items())
        if (!e->p_Deleted() && ids.contains(e->p_ID())) quillo::WriteLoanSection(journal, *e);
    const bool saved = journal.Save(QStringLiteral("Emprestimos")) &&
                       quillo::WaitForBackgroundWrites(journalFileName());
    FJournalStamp = quillo::TFileStamp::Of(journalFileName());
    if (!saved)
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimos: o diário %1 não foi gravado").arg(journalFileName()));
    return saved;
}

// Takes in a journal that another run or writer left. A journal this register wrote itself matches
// FJournalStamp and is skipped. A loan changed here since it was read keeps its own values; the
// others are copied from the journal.
void TEmprestimoManager::takeJournal() {
    const QString file = journalFileName();
    if (!QFile::exists(file) || quillo::TFileStamp::Of(file) == FJournalStamp) return;
    // Read as a register of the journal folder, with lazily loaded logs.
    TEmprestimoManager journal(FFIleName, journalFolder());
    journal.set_p_LogLoading(TLogLoading::Lazy);
    journal.initialize();
    QStringList taken, kept;
    for (const auto& loan : journal.p_Emprestimos()) {
        if (loan->p_Deleted()) continue;
        const QString id = loan->p_ID();
        const TEmprestimo* here = byID(id);
        if (!here) continue;  // returned or removed since: nothing to take in
        if (here->FOnDisk && LoanSectionFields(*here) != here->FBaseFields) {
            kept << id;
            continue;
        }
        takeFrom(journal, id);
        if (!FJournaled.contains(id)) FJournaled << id;
        taken << id;
    }
    FJournalStamp = quillo::TFileStamp::Of(file);
    if (!taken.isEmpty())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimos: %1 empréstimo(s) retomados do diário de lembretes: %2")
                .arg(taken.size())
                .arg(taken.join(QStringLiteral(", "))));
    if (!kept.isEmpty())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimos: diário de lembretes não aplicado a %1 (alterados aqui)")
                .arg(kept.join(QStringLiteral(", "))));
}

void TEmprestimoManager::dropJournal() {
    const QString file = journalFileName();
    // A journal another writer made after this register last looked stays for its next reader.
    if (QFile::exists(file) && quillo::TFileStamp::Of(file) == FJournalStamp) QFile::remove(file);
    FJournaled.clear();
    // Reset, so a journal that appears later is never taken for this register's own.
    FJournalStamp = quillo::TFileStamp();
}

QString TEmprestimoManager::returnsMarkFileName() const {
    return QDir(FPath).filePath(FFIleName + QStringLiteral(".baixas"));
}

void TEmprestimoManager::dropInterruptedReturns() {
    // Only identifiers still open here matter; the others were already settled.
    const QStringList pending = stillOpen(pendingReturns());
    if (pending.isEmpty()) return;
    // A return was cut between writing the history and writing this register: a loan the
    // history holds as returned is returned, and stays out of the open loans.
    TEmprestimoManager history(QStringLiteral("EmprestimosHist"), FPath);
    history.set_p_LogLoading(TLogLoading::Lazy);
    history.initialize();
    QSet<QString> returned;
    for (const auto& e : history.p_Emprestimos()) returned.insert(e->p_ID());
    // A loan that is both marked and found in the history is deleted here. The mark stays until a
    // save settles it.
    for (const auto& e : FEmprestimos.items()) {
        if (e->p_Deleted() || !pending.contains(e->p_ID()) || !returned.contains(e->p_ID()))
            continue;
        e->Delete(true);
        FIndexStale = true;
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimos %1: \"%2\" já está no histórico (a devolução foi "
                           "interrompida); fica só no histórico")
                .arg(documentFileName(), e->p_ID()));
    }
}

QStringList TEmprestimoManager::stillOpen(const QStringList& aIDs) const {
    QStringList out;
    for (const QString& id : aIDs)
        if (byID(id)) out << id;
    return out;
}

// One identifier per line, in UTF-8. A missing or unreadable file reads as no pending returns.
QStringList TEmprestimoManager::pendingReturns() const {
    QFile mark(returnsMarkFileName());
    if (!mark.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(mark.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool TEmprestimoManager::writePendingReturns(const QStringList& aIDs) const {
    const QString name = returnsMarkFileName();
    // An empty list removes the file; a file already absent counts as success.
    if (aIDs.isEmpty()) return !QFile::exists(name) || QFile::remove(name);
    return quillo::WriteFileAtomically(name, (aIDs.join(u'\n') + u'\n').toUtf8());
}

// Removes the identifier first, so it appears at most once, then appends it when it is pending.
bool TEmprestimoManager::markReturn(const QString& aID, bool aPending) {
    QStringList ids = pendingReturns();
    ids.removeAll(aID);
    if (aPending) ids << aID;
    return writePendingReturns(ids);
}

void TEmprestimoManager::settleReturns() {
    const QStringList ids = pendingReturns();
    if (ids.isEmpty()) return;
    // Saved without it, a loan whose return was begun is returned: its mark has done its work.
    if (const QStringList still = stillOpen(ids); still != ids) writePendingReturns(still);
}

// Drops the document so initialize opens it fresh. Loans already held are kept unless Clear ran
// first.
void TEmprestimoManager::reload() {
    FManager.reset();
    initialize();
}

// Checks that the document's live sections are, in order, exactly the stored sections of the
// loans, and that every live loan keeps its section name. New loans must come after all stored
// ones: with A stored, B new and C stored, it fails, because a whole save would place B between A
// and C.
bool TEmprestimoManager::sectionsFollowLoans() {
    const TIniSections& sections = FManager->p_Sections();
    size_t at = 0;
    auto nextLive = [&]() -> const TIniSection* {
        while (at < sections.size() && sections[at]->p_Deleted()) ++at;
        return at < sections.size() ? sections[at++].get() : nullptr;
    };
    QStringList newIDs;
    for (const auto& e : FEmprestimos.items()) {
        if (e->FStoredSection.isEmpty()) {
            if (!e->p_Deleted()) newIDs << e->p_ID();
            continue;
        }
        const TIniSection* s = nextLive();
        if (!s || s->p_Nome() != e->FStoredSection) return false;
        // A deleted loan still takes its place in the order, since its section is only removed
        // during the save.
        if (e->p_Deleted()) continue;
        if (!newIDs.isEmpty() || e->p_ID() != e->FStoredSection) return false;
    }
    // A live section no loan accounts for means the document is not in step.
    if (nextLive()) return false;
    // Section names ignore case: a new loan must not fall into a section already there.
    QStringList seen;
    for (const QString& id : newIDs) {
        if (FManager->GetSection(id) || seen.contains(id, Qt::CaseInsensitive)) return false;
        seen << id;
    }
    return true;
}

// The folder lock is held for the whole save and released on return.
bool TEmprestimoManager::save() {
    const quillo::TFolderWriteLock lock(FPath);
    if (!lock.lockedForSave(QStringLiteral("Empréstimos"), documentFileName())) return false;
    return saveHoldingLock();
}

// Deleted loans are left out, so a merge sees them as removed here.
quillo::TRecordDigests TEmprestimoManager::digests() const {
    quillo::TRecordDigests out;
    for (const auto& e : FEmprestimos.items())
        if (!e->p_Deleted()) out.insert(e->p_ID(), quillo::RecordDigest(LoanSectionFields(*e)));
    return out;
}

// Linear search that skips deleted loans.
const TEmprestimo* TEmprestimoManager::byID(const QString& aID) const {
    for (const auto& e : FEmprestimos.items())
        if (!e->p_Deleted() && e->p_ID() == aID) return e.get();
    return nullptr;
}

bool TEmprestimoManager::changedOnDisk() const {
    return quillo::TFileStamp::Of(documentFileName()) != FStamp;
}

// Copies the other side's loan into this register. A loan here with that identifier, deleted or
// not, is reused; with several, the last one. Otherwise a loan is appended, and the copy is marked
// not deleted.
void TEmprestimoManager::takeFrom(const TEmprestimoManager& aFrom, const QString& aID) {
    const TEmprestimo* from = aFrom.byID(aID);
    if (!from) return;
    TEmprestimo* to = nullptr;
    for (const auto& e : FEmprestimos.items())
        if (e->p_ID() == aID) to = e.get();
    if (!to) {
        EmprestimoIns();
        to = p_EmprestimoAtu();
        to->FCobrancaManager.reset();
    }
    to->copyFrom(*from);
    to->Delete(false);
    // A log with unsaved changes here is kept. Otherwise a lazy log replaces it.
    if (!to->FCobrancaManager || !to->FCobrancaManager->p_Modified()) {
        // The other writer may have added to its collection log too: read on next use.
        to->FCobrancaManager =
            std::make_unique<TCobrancaManager>(aID, to->FDataFolder, TLogLoading::Lazy);
        to->FLogIsNew = false;
    }
    FIndexStale = true;
}

QString TEmprestimoManager::addCopyOf(const TEmprestimo& aLoan) {
    EmprestimoIns();
    TEmprestimo& e = *p_EmprestimoAtu();
    e.copyFrom(aLoan);
    e.Delete(false);
    // distinctID ignores only this copy, so the copy gets a suffix while the original is in the
    // list.
    e.FID = distinctID(aLoan.p_ID(), e);
    FIndexStale = true;
    return e.FID;
}

// Three-way merge per identifier. The base is each loan's fields as last read or saved, ours the
// current loans, theirs the file now. PlanMerge decides, and ApplyMerge carries the plan out
// through the callbacks in sides.
void TEmprestimoManager::mergeFromDisk() {
    TEmprestimoManager disk(FFIleName, FPath);
    disk.set_p_LogLoading(TLogLoading::Lazy);
    // The file as it is: a return this program is making must be seen in it.
    disk.FAsOnDisk = true;
    disk.initialize();
    quillo::TRecordDigests base;
    for (const auto& e : FEmprestimos.items())
        if (e->FOnDisk) base.insert(e->p_ID(), quillo::RecordDigest(e->FBaseFields));
    // A one-section document of a loan as WriteLoanSection writes it, used by theirsDocument.
    auto loanDocument = [this](const TEmprestimo& aLoan) {
        return quillo::RecordDocument(FFIleName, QStringLiteral(".empst"),
                                      [&](TIniManager& d) { quillo::WriteLoanSection(d, aLoan); });
    };
    quillo::TMergeSides sides;
    sides.folder = FPath;
    sides.fileName = documentFileName();
    sides.what = QStringLiteral("Empréstimos");
    sides.takeTheirs = [&](const QString& aID) { takeFrom(disk, aID); };
    sides.removeOurs = [&](const QString& aID) {
        for (const auto& e : FEmprestimos.items())
            if (e->p_ID() == aID) e->Delete(true);
    };
    sides.oursFields = [&](const QString& aID) {
        for (const auto& e : FEmprestimos.items())
            if (e->p_ID() == aID) return quillo::LoanFields(*e);
        return QStringList();
    };
    sides.theirsFields = [&](const QString& aID) { return quillo::LoanFields(*disk.byID(aID)); };
    sides.theirsDocument = [&](const QString& aID) { return loanDocument(*disk.byID(aID)); };
    quillo::TMergePlan plan = quillo::PlanMerge(base, digests(), disk.digests());
    // A loan being returned here stays returned: the other writer's change to it is kept
    // aside, as a change on both sides is.
    for (const QString& id : pendingReturns())
        if (plan.takeTheirs.removeAll(id)) plan.conflicts << id;
    quillo::ApplyMerge(plan, sides);
    // What is on disk now is the base of the next merge.
    QHash<QString, const TEmprestimo*> onDisk;
    for (const auto& e : disk.p_Emprestimos())
        if (!e->p_Deleted()) onDisk.insert(e->p_ID(), e.get());
    // Loans the file does not hold lose their base, so the next merge treats them as new here.
    for (const auto& e : FEmprestimos.items()) {
        const TEmprestimo* there = onDisk.value(e->p_ID());
        e->FOnDisk = there != nullptr;
        if (there) e->FBaseFields = LoanSectionFields(*there);
    }
    // The document in memory no longer holds what is on disk: the save writes every section.
    FSectionsInStep = false;
    FIndexStale = true;
}

// The steps run in order: merge if the file changed, take in the journal, decide on a changed-only
// write, write the sections and logs, save and wait. On success, the bases are reset, returns are
// settled and the journal is dropped.
bool TEmprestimoManager::saveHoldingLock() {
    if (!FManager) openDocument();
    // Another writer replaced the file since this register read or wrote it.
    if (quillo::TFileStamp::Of(documentFileName()) != FStamp) mergeFromDisk();
    // A pass of another writer was cut before it saved: its journal is taken in first.
    takeJournal();
    // With thousands of loans, rewriting every section costs more than writing the file:
    // only new and changed loans are written when the document is known to be in step.
    bool changedOnly = FSectionsInStep && sectionsFollowLoans();
    // Fields are computed before anything is written, so the changed-only choice can still be
    // withdrawn.
    const int count = p_Count();
    std::vector<QStringList> fields(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TEmprestimo& e = *FEmprestimos.at(i);
        if (e.p_Deleted()) continue;
        fields[size_t(i)] = LoanSectionFields(e);
        // Keys that come or go would stand in another order than a whole save gives.
        if (!e.FStoredSection.isEmpty() && !e.FStoredFields.isEmpty() &&
            fields[size_t(i)].first() != e.FStoredFields.first())
            changedOnly = false;
    }
    // A whole save empties the document and rewrites every live loan in list order.
    if (!changedOnly) FManager->Clear();
    bool logs = true;
    for (int i = 0; i < count; ++i) {
        // Progress as current index and last index.
        if (FOnSave) FOnSave(i, count - 1);
        FEmprestimos.select(i);
        TEmprestimo& e = *p_EmprestimoAtu();
        if (e.p_Deleted()) {
            if (changedOnly && !e.FStoredSection.isEmpty()) FManager->DelSection(e.FStoredSection);
            e.FStoredSection.clear();
            continue;
        }
        // Written when this is a whole save, when the loan is new, or when its fields differ from
        // those last written.
        if (!changedOnly || e.FStoredSection.isEmpty() || fields[size_t(i)] != e.FStoredFields)
            WriteLoanSection(*FManager, e);
        e.FStoredSection = e.p_ID();
        e.FStoredFields = std::move(fields[size_t(i)]);
        // A failed log does not stop the save; it shows only in the result.
        logs = e.CobraSave() && logs;
    }
    // After this pass the document in memory matches the list, so the next save may write changes
    // only.
    FSectionsInStep = true;
    bool saved = FManager->Save(QStringLiteral("Emprestimos"), toNone, toNone);
    // On disk before the folder's lock goes: the next writer must find it there.
    saved = quillo::WaitForBackgroundWrites(documentFileName()) && saved;
    // Restamped even on failure, so the next save does not merge against its own partial write.
    FStamp = quillo::TFileStamp::Of(documentFileName());
    if (saved) {
        for (const auto& e : FEmprestimos.items()) {
            e->FOnDisk = !e->p_Deleted();
            if (e->FOnDisk) e->FBaseFields = e->FStoredFields;
        }
        settleReturns();
        dropJournal();
    }
    return saved && logs;
}

bool TEmprestimoManager::DarBaixa(const QString& aID) {
    if (findByID(aID) < 0) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Dar baixa: empréstimo \"%1\" não encontrado").arg(aID));
        return false;
    }
    TEmprestimo* loan = p_EmprestimoAtu();
    // The history is written first, then this register: a return cut in between is found
    // by this mark at the next reading, and the loan is kept once, as returned.
    const QString id = loan->p_ID();
    // Marked before the history is written, so a cut anywhere after this is found at the next
    // read.
    if (!markReturn(id, true)) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Dar baixa: não foi possível gravar %1; \"%2\" continua em aberto")
                .arg(returnsMarkFileName(), id));
        return false;
    }
    bool ok;
    {
        TEmprestimoManager history(QStringLiteral("EmprestimosHist"), FPath, FCalendar);
        // Only a loan is added: the logs of the returned loans are not read.
        history.set_p_LogLoading(TLogLoading::Lazy);
        // The history is read in full, then the copy is appended and saved under the history's own
        // lock.
        history.initialize();
        history.EmprestimoIns();
        history.p_EmprestimoAtu()->copyFrom(*loan);
        history.p_EmprestimoAtu()->set_p_Devolvido(true);
        history.EmprestimoUpdate();
        ok = history.save();
    }
    if (!ok) {
        markReturn(id, false);
        // The loan stays open rather than vanishing from both documents.
        ExceptionHandler().set_iLogString(
            QStringLiteral(
                "Dar baixa: não foi possível gravar o histórico; \"%1\" continua em aberto")
                .arg(aID));
        return false;
    }
    // If the register save fails, the mark stays. The next read then finds the loan in the history
    // and drops it here.
    loan->Delete(true);
    ok = save();
    if (ok) markReturn(id, false);
    // Its quota slots are free for the other loans' reminders.
    if (ok && FCalendar && quillo::ReleaseBookings(*loan, quillo::Today(), *FCalendar) &&
        !FCalendar->save())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Dar baixa: as vagas de envio de \"%1\" não foram liberadas no "
                           "calendário")
                .arg(id));
    // Rereads the register from disk and lists the loans again through FOnFindMines.
    Clear();
    reload();
    findMines(QString());
    return ok;
}
