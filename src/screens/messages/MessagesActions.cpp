// What the messages screen does with the register: reading, marking, removing and mailing.
#include "Clock.h"
#include "Exceptions.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "Messages.h"
#include "MessagesScreen.h"
#include "Questions.h"
#include "SmtpSettings.h"

#include <QTableWidget>

using quillo::ExceptionHandler;
using quillo::Mail;
using quillo::MessageMailFooter;

namespace {
const QString kSentOk = QStringLiteral("Email enviado");
const QString kSentError = QStringLiteral("Erro ao enviar email.");
}  // namespace

TfrmLeituraRecado* TfrmBonus::Ler(int aRow) {
    const QString title = titleOfRow(aRow);
    if (title.isEmpty() || FRecados.RecadoFind(title) < 0) return nullptr;
    auto* reader = new TfrmLeituraRecado(FRecados.p_RecadoAtu()->p_Title(),
                                         FRecados.p_RecadoAtu()->p_Recado(), this);
    // Window-modal without a nested loop: the window keeps painting and tests can close it.
    connect(reader, &QDialog::finished, this, [this, title] {
        FRecados.RecadoRead(title);
        saveAndList();
    });
    reader->open();
    return reader;
}

// With "Usar arquivo de histórico" on, messages that leave the register (removed, or read
// and not saved) are kept in "Recado Historico.Recado".
void TfrmBonus::keepInHistory(const std::vector<TRecado*>& aRecados) {
    if (!FSettings.HistoryUse || aRecados.empty()) return;
    TRecadoManager history(QStringLiteral("Recado Historico"), FDataFolder);
    for (const TRecado* r : aRecados) {
        history.RecadoIns(r->p_Title());
        TRecado& h = *history.p_RecadoAtu();
        h.set_p_PQuem(r->p_PQuem());
        h.set_p_email(r->p_email());
        h.set_p_DeQuem(r->p_DeQuem());
        h.set_p_priority(r->p_priority());
        h.set_p_DataCad(r->p_DataCad());
        h.set_p_HoraCad(r->p_HoraCad());
        h.Lido(r->p_Lido());
        h.set_p_DoCadastro(r->p_DoCadastro());
        h.p_Recado() = r->p_Recado();
    }
    history.Save(true);
}

void TfrmBonus::saveAndList() {
    if (!FSettings.LidosSavfe) {
        std::vector<TRecado*> dropped;
        for (const auto& r : FRecados.recados())
            if (r->p_Lido() && !r->p_Deleted()) dropped.push_back(r.get());
        keepInHistory(dropped);
    }
    FRecados.Save(FSettings.LidosSavfe);
    FillGrid();
}

void TfrmBonus::Excluir() {
    const QString title = titleOfRow(grdRecados->currentRow());
    if (title.isEmpty() || FRecados.RecadoFind(title) < 0) return;
    keepInHistory({FRecados.p_RecadoAtu()});
    FRecados.RecadoDelete(title, true);
    saveAndList();
}

void TfrmBonus::MarcarComoLido() {
    const QString title = titleOfRow(grdRecados->currentRow());
    if (title.isEmpty()) return;
    FRecados.RecadoRead(title);
    saveAndList();
}

void TfrmBonus::RemoverLidos() {
    std::vector<TRecado*> removed;
    for (const auto& r : FRecados.recados())
        if (r->p_Lido() && !r->p_Deleted()) removed.push_back(r.get());
    keepInHistory(removed);
    for (TRecado* r : removed) r->Delete(true);
    saveAndList();
}

void TfrmBonus::SendRecadoMail(const QString& aTitle) {
    if (FRecados.RecadoFind(aTitle) < 0) return;
    const TRecado& r = *FRecados.p_RecadoAtu();
    const QString today = quillo::ShortDateText(quillo::Today());
    if (FCalendar.dataFind(today) >= 0 &&
        FCalendar.p_DataAtu()->ctrlMaxMailFind() >= FCalendar.p_MaxEmailDia()) {
        activity(QStringLiteral("Recado não enviado... Limite de email dia alcançado."));
        return;
    }
    if (r.p_email() == QLatin1String("None") || r.p_email().trimmed().isEmpty()) return;
    if (!FSmtp) return;
    // The mail goes on the worker of the SMTP settings; the window stays free meanwhile.
    // From the account's own address: a server of the user's does not send as the maker.
    if (!FSmtp->StartSendMail(r.p_Title(), r.p_Recado() + MessageMailFooter(),
                              FSmtp->senderAddress(), r.p_email(), QString(), QString(), 0, true,
                              nullptr)) {
        activity(QStringLiteral("Recado não enviado: outro envio em andamento."));
        Questions::Inform(this, windowTitle(), kSentError);
        return;
    }
    FSending = true;
    activity(QStringLiteral("Enviando recado \"%1\" para %2").arg(r.p_Title(), r.p_email()));
}

void TfrmBonus::mailSent(bool aOk, const QString& aError) {
    if (!std::exchange(FSending, false)) return;  // a mail of another window
    activity(aOk ? QStringLiteral("Recado enviado.")
                 : QStringLiteral("Recado não enviado: ") + aError);
    if (!aOk)
        ExceptionHandler().set_iLogString(QStringLiteral("Recados: ") + kSentError + u' ' + aError);
    Questions::Inform(this, windowTitle(), aOk ? kSentOk : kSentError);
}
