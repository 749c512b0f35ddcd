/*
 * Builds a modal crash-report dialog. The constructor flushes the log and reads it into a
 * read-only memo. OK either just closes, or appends the user's comment to that memo and mails the
 * memo's whole text through the shared SMTP settings. When no account is set up, the user may
 * configure one first. The dialog closes once the mail fails to start or the SMTP object signals
 * its result, warning on failure.
 */
#include "CrashReport.h"

#include "Questions.h"

#include "Globals.h"
#include "Identity.h"
#include "LogFile.h"
#include "MailSettings.h"
#include "SmtpSettings.h"
#include "SmtpSettingsWindow.h"
#include "TextFile.h"

#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using quillo::AppTitle;
using quillo::FileVersionText;
using quillo::FlushLog;
using quillo::Mail;

TformCrash::TformCrash(const QString& aLogFile, TSMTPConfig& aSmtp, QWidget* aParent)
    : QDialog(aParent), FSmtp(aSmtp) {
    setWindowTitle(QStringLiteral("Crash!"));
    resize(712, 460);
    auto* band = new QLabel(QStringLiteral("Tervia System BR - Buscando o futuro"));
    lblProject = new QLabel(AppTitle);
    lblVersion = new QLabel(FileVersionText());
    for (QLabel* l : {lblProject, lblVersion}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    mmoInfo = new QPlainTextEdit;
    mmoInfo->setReadOnly(true);
    // No wrapping, so each log entry stays on one line.
    mmoInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoComment = new QPlainTextEdit;  // shown: the user may say what was happening
    mmoComment->setPlainText(
        QStringLiteral("Você pode adicionar um comentário aqui. Por exemplo: O que você estava "
                       "fazendo quando o aplicativo falhou.\n[Comentario]\n "));
    chkFeedback = new QCheckBox(QStringLiteral("&Enviar feedback"));
    btnOK = new QPushButton(QStringLiteral("&OK"));
    lblStatus = new QLabel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addWidget(lblProject);
    layout->addWidget(lblVersion);
    // Stretch 2 against the comment's 1: the log gets two thirds of the spare height.
    layout->addWidget(mmoInfo, 2);
    layout->addWidget(new QLabel(QStringLiteral("Comentário")));
    layout->addWidget(mmoComment, 1);
    layout->addWidget(chkFeedback);
    layout->addWidget(btnOK);
    layout->addWidget(lblStatus);
    connect(btnOK, &QPushButton::clicked, this, &TformCrash::OK);

    // Shown only when the log file is missing or unreadable; a readable log replaces these lines
    // entirely.
    QStringList info = {QStringLiteral("Crash no projeto: ") + AppTitle,
                        QStringLiteral("Por favor! envie um feed back. Obrigado!")};
    QStringList log;
    FlushLog();  // entries logged just before the report opened belong in it
    if (QFile::exists(aLogFile) && quillo::ReadTextLines(aLogFile, log))
        info = log;
    else
        info << QStringLiteral("Log inexistente.");
    mmoInfo->setPlainText(info.join(u'\n'));
}

void TformCrash::ShowButtons(bool aShow) {
    btnOK->setVisible(aShow);
}
void TformCrash::ShowInfo(bool aShow) {
    mmoInfo->setVisible(aShow);
}
// Appended lines become part of the mailed text, since OK sends this memo's contents.
void TformCrash::AddInfo(const QString& aInfo) {
    mmoInfo->appendPlainText(aInfo);
}

void TformCrash::OK() {
    if (!chkFeedback->isChecked()) {
        accept();
        return;
    }
    // A comment without a "[Comentario" line gets the tag prepended; the default text already
    // carries it, so it is not doubled.
    QStringList comment = mmoComment->toPlainText().split(u'\n');
    bool tagged = false;
    for (const QString& l : comment) tagged |= l.contains(QStringLiteral("[Comentario"));
    if (!tagged) comment.prepend(QStringLiteral("[Comentario]"));
    // The comment goes into the info memo, whose text is what gets mailed.
    for (const QString& l : comment) AddInfo(l);

    // An account address still equal to the program's contact address counts as not configured,
    // which is what the question below tells the user.
    if (FSmtp.fields().EMail == Mail().contactAddress) {
        if (!Questions::AskYesNo(
                this, windowTitle(),
                QStringLiteral("Suas informações não foram configuradas.\nConfigurar agora?"))) {
            // Declining closes the dialog without sending anything.
            accept();
            return;
        }
        if (FShowSmtpWindow) {
            FShowSmtpWindow();
        } else {
            QDialog settings(this);
            settings.setWindowTitle(QStringLiteral("Configuração SMTP do projeto"));
            auto* form = new TfrmSMTPConfig(FSmtp, &settings);
            auto* layout = new QVBoxLayout(&settings);
            layout->addWidget(form);
            auto* done = new QPushButton(QStringLiteral("Fechar"));
            layout->addWidget(done);
            connect(done, &QPushButton::clicked, &settings, &QDialog::accept);
            settings.exec();
        }
    }
    // Checked again, since the user may have closed the settings without changing the address.
    if (FSmtp.fields().EMail == Mail().contactAddress) {
        reportSent(false, QStringLiteral("e-mail não configurado"));
        return;
    }
    // The answer comes back here unless the window is gone by then.
    const auto connection = connect(&FSmtp, &TSMTPConfig::mailSent, this, &TformCrash::reportSent,
                                    Qt::SingleShotConnection);
    // The connection is made before StartFeedBack, so an answer given during the call is still
    // caught; being single-shot, it calls reportSent at most once.
    if (!FSmtp.StartFeedBack(QStringLiteral("Crash no projeto") + AppTitle,
                             mmoInfo->toPlainText().split(u'\n'), FSmtp.fields().EMail, 0, true)) {
        // A failed start removes the waiting connection, so no later mailSent reports a second
        // time; the error is the last line of the SMTP object's info, or a fixed text when it has
        // none.
        disconnect(connection);
        reportSent(false, FSmtp.mmoInfo().isEmpty() ? QStringLiteral("erro desconhecido")
                                                    : FSmtp.mmoInfo().last());
        return;
    }
    // Disabled so a second click cannot start another mail while this one is under way.
    btnOK->setEnabled(false);
    lblStatus->setText(QStringLiteral("Enviando o relatório..."));
}

void TformCrash::reportSent(bool aOk, const QString& aError) {
    if (!aOk) {
        // The user asked for the report: say that it did not go, and why.
        qWarning().noquote() << "Relatório de falha não enviado:" << aError;
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("O relatório não pôde ser enviado: ") + aError,
                          QMessageBox::Warning);
    }
    // Both outcomes close the dialog, whether sent or not.
    accept();
}
