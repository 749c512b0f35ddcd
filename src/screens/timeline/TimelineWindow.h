// "Linha do tempo": one loan's story, and for an open loan the ways to collect it now:
// remind by mail, log a contact, send the reminder by WhatsApp, correct a contact's note.
#pragma once

#include "ContactDialogs.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class TCtrlDataMan;
class TEmprestimo;
class TEmprestimoManager;
class TLoanTimelineView;
class TOverdueService;

class TfrmLinhaDoTempo : public QDialog {
  public:
    // A loan of aLoans. Without a service the window only shows (a returned loan).
    TfrmLinhaDoTempo(TEmprestimoManager& aLoans, const QString& aID, TCtrlDataMan* aCalendar,
                     TOverdueService* aService, QWidget* aParent = nullptr);

    // Answers tests give instead of a window.
    using RemindAsker =
        std::function<std::optional<quillo::TManualMail>(const quillo::TManualMail&)>;
    using ContactAsker = std::function<std::optional<quillo::TContact>()>;
    using NoteAsker = std::function<std::optional<QStringList>(const QStringList& aNote)>;
    using Confirm = std::function<bool(const QString& aQuestion)>;
    void set_p_RemindAsker(RemindAsker a) { FRemindAsker = std::move(a); }
    void set_p_ContactAsker(ContactAsker a) { FContactAsker = std::move(a); }
    void set_p_NoteAsker(NoteAsker a) { FNoteAsker = std::move(a); }
    void set_p_Confirm(Confirm a) { FConfirm = std::move(a); }
    // The person's phones beside the loan's, for contacts and WhatsApp.
    void set_p_PersonPhones(const QStringList& a) {
        FPersonPhones = a;
        refresh();
    }
    // What happened, for the dashboard's activity line.
    void set_onActivity(std::function<void(const QString&)> a) { FOnActivity = std::move(a); }

    void remindNow();
    void registerContact();
    void sendWhatsApp();
    void correctNote();
    // The first of the loan's phones WhatsApp can take, if any.
    std::optional<QString> whatsAppNumber() const;

  private:
    TEmprestimo* loan() const;
    void refresh();
    void say(const QString& aText);
    bool confirm(const QString& aQuestion);

    TEmprestimoManager& FLoans;
    QString FID;
    TCtrlDataMan* FCalendar;
    TOverdueService* FService;
    RemindAsker FRemindAsker;
    ContactAsker FContactAsker;
    NoteAsker FNoteAsker;
    Confirm FConfirm;
    std::function<void(const QString&)> FOnActivity;
    QStringList FPersonPhones;

    TLoanTimelineView* trvLinhaDoTempo = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnLembrar = nullptr;
    QPushButton* btnContato = nullptr;
    QPushButton* btnWhatsApp = nullptr;
    QPushButton* btnCorrigir = nullptr;
    QPushButton* btnTexto = nullptr;
};
