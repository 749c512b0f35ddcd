// The messages screen with real widgets offscreen, real registers in a temporary folder and the
// real SMTP server.
#include "Clock.h"
#include "Globals.h"
#include "MailQuotaCalendar.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "Messages.h"
#include "MessagesScreen.h"
#include "People.h"
#include "Questions.h"
#include "Registers.h"
#include "Routines.h"
#include "SmtpSettings.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using quillo::Folders;
using quillo::FolderSet;
using quillo::Mail;
using quillo::MessageMailFooter;
using quillo::ScopedClock;

namespace {

// Collects the text of one grid column from top to bottom. Every row must have an item in that
// column, because each one is read without a null check.
QStringList column(const QTableWidget* aGrid, int aColumn) {
    QStringList out;
    for (int r = 0; r < aGrid->rowCount(); ++r) out << aGrid->item(r, aColumn)->text();
    return out;
}

// This is the moment ScopedClock pins the clock to. Stored dates, times and the per-day mail count
// depend on it; the first test expects "17/12/2026" and "09:15:00" from it.
const QDateTime kNow(QDate(2026, 12, 17), QTime(9, 15, 0));

// The fixture swaps the global folder and mail settings for ones rooted in a fresh temporary
// directory, seeds two people and builds the screen only when a test asks for it. Questions run
// headless, so their texts are recorded instead of shown.
class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        // The globals are saved before anything changes them, so TearDown can put them back. The
        // new folder set is installed before Registers is built from it.
        FSavedFolders = Folders();
        FSavedMail = Mail();
        const FolderSet f = quillo::test::MakeFolders(FRoot.path());
        Folders() = f;
        // Headless mode records every question text for Questions::shownTexts. Clearing drops
        // texts left over from an earlier test.
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        FRegisters = std::make_unique<Registers>(f);
        // Ana has an address and Bia has none, which lets tests tell a mailable addressee from one
        // without e-mail. The people file is saved because the screen reads it.
        person(QStringLiteral("Ana Maria"), QStringLiteral("ana"),
               QStringLiteral("ana@teste.local"));
        person(QStringLiteral("Bia Lima"), QStringLiteral("bia"), QString());
        ASSERT_TRUE(FRegisters->pessoas().save());
        // The local test server's certificate is accepted as an extra CA, so the SMTPS connection
        // to it can be made.
        Mail().extraCaFile = TestSmtpServer::certificate();
        FSmtp.setProgramFolder(FRoot.path());
    }
    void TearDown() override {
        // The screen is dropped first because it was built over the registers. The globals are
        // restored last, so later tests see the saved values.
        FScreen.reset();
        FRegisters.reset();
        Folders() = FSavedFolders;
        Mail() = FSavedMail;
        Questions::setHeadless(false);
    }
    void person(const QString& aNome, const QString& aApelido, const QString& aEmail) {
        // Sets the e-mail on the record that the file reports as current right after the insert.
        // An empty string leaves the person without an address.
        TPessFile& p = FRegisters->pessoas();
        p.pessInsert(aNome, aApelido);
        p.p_Pessoa()->set_p_Email(aEmail);
    }
    void useServer(int aPort) {
        FSmtp.selectPreset(3);
        FSmtp.fields().Host = QStringLiteral("127.0.0.1");
        FSmtp.fields().Porta = QString::number(aPort);
        FSmtp.fields().Username = TestSmtpServer::user();
        FSmtp.fields().Senha = TestSmtpServer::password();
        ASSERT_TRUE(FSmtp.ApplySettings());
    }
    TfrmBonus& open() {
        // Any earlier screen is destroyed before a new one is built over the same registers and
        // folders. Every activity line the screen reports is collected in FActivity for later
        // checks.
        FScreen.reset();
        FScreen = std::make_unique<TfrmBonus>(FRegisters->recados(), FRegisters->pessoas(),
                                              FRegisters->calendar(), &FSmtp, Folders().AppFolder,
                                              Folders().DataFolder);
        FScreen->set_activity([this](const QString& aLine) { FActivity << aLine; });
        // The window is sized and shown offscreen, so widget visibility and focus behave as in
        // use.
        FScreen->resize(1000, 700);
        FScreen->show();
        return *FScreen;
    }
    // Fills "Anotações" on the parties' page aPage (0 registered, 1 typed, 2 mixed).
    static void write(TfrmBonus& w, const QString& aTitle, int aPage) {
        // The title and text are set the same way for every page. Priority "Alta" differs from the
        // "Normal" the form resets to.
        w.edtTitulo->setText(aTitle);
        w.mmoRecado->setPlainText(QStringLiteral("Ligar para o banco\nantes das 17h"));
        w.cbbPrioridade->setCurrentText(QStringLiteral("Alta"));
        // All party fields are filled every time, so only the chosen page decides which of them
        // are stored.
        w.pgcPartes->setCurrentIndex(aPage);
        // Selects the entry whose text starts with the alias followed by " - ". If several match,
        // the last one wins; if none matches, the current index stays.
        const auto choose = [](QComboBox* aBox, const QString& aAlias) {
            for (int i = 0; i < aBox->count(); ++i)
                if (aBox->itemText(i).startsWith(aAlias + QStringLiteral(" - ")))
                    aBox->setCurrentIndex(i);
        };
        // Page 0 gives Ana as addressee and Bia as sender. Page 1 gives the typed "Carlos" and
        // "Dora". Page 2 gives Ana from the list and the typed "Eva".
        choose(w.cbbPQuemCad, QStringLiteral("ana"));
        choose(w.cbbDeQuemCad, QStringLiteral("bia"));
        choose(w.cbbPQuemMisto, QStringLiteral("ana"));
        w.edtPQuem->setText(QStringLiteral("Carlos"));
        w.edtDeQuem->setText(QStringLiteral("Dora"));
        w.edtDeQuemMisto->setText(QStringLiteral("Eva"));
    }
    // The register as the next start reads it.
    std::unique_ptr<TRecadoManager> reloaded() const {
        // A fresh manager reads the register under the same name from the data folder, so
        // assertions see what reached disk rather than the screen's copy.
        return std::make_unique<TRecadoManager>(QStringLiteral("Recado Manager"),
                                                Folders().DataFolder);
    }
    int rowOf(const QString& aTitle) const {
        // Looks the title up in column 3. The result is -1 when the message is not listed, for
        // instance a read one while read messages are hidden.
        return int(column(FScreen->grdRecados, 3).indexOf(aTitle));
    }

    // The temporary root is declared first, so it is destroyed after every member that was given
    // its path.
    QTemporaryDir FRoot;
    FolderSet FSavedFolders;
    MailSettings FSavedMail;
    std::unique_ptr<Registers> FRegisters;
    TSMTPConfig FSmtp;
    std::unique_ptr<TfrmBonus> FScreen;
    QStringList FActivity;
};

TEST_F(Messages, ARegisteredAddresseeIsMailedWithinTheDailyQuotaAndTheMessageIsKept) {
    // A real local server in "smtps" mode receives the mail, and the test can inspect it
    // afterwards.
    TestSmtpServer server(QStringLiteral("smtps"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    useServer(server.port());
    ScopedClock clock(kNow);
    TfrmBonus& w = open();
    write(w, QStringLiteral("Banco"), 0);
    w.btnRegistrar->click();
    // The progress bar is already full when the click returns, while the mail is still being sent
    // on a worker.
    EXPECT_EQ(w.pbRegistro->value(), 100);
    EXPECT_TRUE(w.sending());  // on the worker: the window goes on
    // Waits up to 20 seconds for the worker to finish. Only after that are the shown texts and the
    // server's received mails final.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.sending(); }, 20000));
    EXPECT_EQ(Questions::shownTexts(), QStringList{"Email enviado"});
    ASSERT_EQ(server.count(), 1);
    const QJsonObject mail = server.parsed(0);
    EXPECT_TRUE(mail["subject"].toString().contains("Banco"));
    const QString body = mail["body"].toString();
    EXPECT_TRUE(body.contains("Ligar para o banco")) << body.toStdString();
    // The body must carry the second line of the message mail footer, besides the typed text.
    EXPECT_TRUE(body.contains(MessageMailFooter().at(1)));
    EXPECT_EQ(server.envelope(0).value(1), "ana@teste.local");

    // Listed, the form ready for the next one, and in the file.
    EXPECT_EQ(column(w.grdRecados, 3), QStringList{"Banco"});
    // Column 1 shows the addressee as "Name - alias" and column 5 shows the read flag, "Não" for a
    // new message.
    EXPECT_EQ(column(w.grdRecados, 1), QStringList{"Ana Maria - ana"});
    EXPECT_EQ(column(w.grdRecados, 5), QStringList{"Não"});
    // A successful register resets the form: the title placeholder returns, the text is emptied
    // and the priority goes back to "Normal".
    EXPECT_EQ(w.edtTitulo->text(), TfrmBonus::TitlePlaceholder());
    EXPECT_TRUE(w.mmoRecado->toPlainText().isEmpty());
    EXPECT_EQ(w.cbbPrioridade->currentText(), "Normal");
    auto stored = reloaded();
    // The lowercase "banco" still finds the message titled "Banco".
    ASSERT_GE(stored->RecadoFind("banco"), 0);
    const TRecado& r = *stored->p_RecadoAtu();
    // Registered parties are stored as name and alias joined by a tab, and the date and time come
    // from the pinned clock.
    EXPECT_EQ(r.p_PQuem(), "Ana Maria\tana");
    EXPECT_EQ(r.p_DeQuem(), "Bia Lima\tbia");
    EXPECT_EQ(r.p_email(), "ana@teste.local");
    EXPECT_EQ(r.p_priority(), "Alta");
    EXPECT_EQ(r.p_DataCad(), "17/12/2026");
    EXPECT_EQ(r.p_HoraCad(), "09:15:00");
    // The party kind follows the page: riCadastro for page 0, riSimples for page 1 and riMisto for
    // page 2.
    EXPECT_EQ(r.p_DoCadastro(), riCadastro);
    EXPECT_FALSE(r.p_Lido());
    EXPECT_EQ(r.p_Recado(), (QStringList{"Ligar para o banco", "antes das 17h"}));
}

TEST_F(Messages, AtTheDailyLimitTheMessageIsKeptButNotMailed) {
    ScopedClock clock(kNow);
    TCtrlDataMan& calendar = FRegisters->calendar();
    // With a limit of one and one entry already logged on the same day at 08:00, the day's quota
    // is used up before the click.
    calendar.set_p_MaxEmailDia(1);
    calendar.horaAdd(QStringLiteral("17/12/2026"), QStringLiteral("08:00:00"), QStringLiteral("x"));
    useServer(1);  // nothing may be tried
    TfrmBonus& w = open();
    write(w, QStringLiteral("Limite"), 2);
    w.btnRegistrar->click();
    // No worker starts. The refusal is reported only as an activity line, not as a question.
    EXPECT_FALSE(w.sending());
    EXPECT_TRUE(FActivity.contains("Recado não enviado... Limite de email dia alcançado."));
    auto stored = reloaded();
    ASSERT_GE(stored->RecadoFind("Limite"), 0);
    // The message is still stored with Ana's address, even though it was not mailed.
    EXPECT_EQ(stored->p_RecadoAtu()->p_DoCadastro(), riMisto);
    EXPECT_EQ(stored->p_RecadoAtu()->p_PQuem(), "Ana Maria\tana");
    EXPECT_EQ(stored->p_RecadoAtu()->p_DeQuem(), "Eva");
    EXPECT_EQ(stored->p_RecadoAtu()->p_email(), "ana@teste.local");
}

TEST_F(Messages, AnAddresseeWithoutEmailIsNotMailed) {
    useServer(1);
    TfrmBonus& w = open();
    // Typed parties have no e-mail, nor has a registered one without an address.
    write(w, QStringLiteral("Simples"), 1);
    w.btnRegistrar->click();
    EXPECT_FALSE(w.sending());
    write(w, QStringLiteral("Sem email"), 0);
    // Switches the addressee to Bia, who has no address, after write picked Ana.
    w.cbbPQuemCad->setCurrentIndex(w.cbbPQuemCad->findText("bia - Bia Lima"));
    w.btnRegistrar->click();
    EXPECT_FALSE(w.sending());
    // No question appears, neither a success nor an error, because no mail was attempted.
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
    auto stored = reloaded();
    ASSERT_GE(stored->RecadoFind("Simples"), 0);
    // A message without an address stores "None" as its e-mail.
    EXPECT_EQ(stored->p_RecadoAtu()->p_email(), "None");
    EXPECT_EQ(stored->p_RecadoAtu()->p_PQuem(), "Carlos");
    EXPECT_EQ(stored->p_RecadoAtu()->p_DoCadastro(), riSimples);
    ASSERT_GE(stored->RecadoFind("Sem email"), 0);
    EXPECT_EQ(stored->p_RecadoAtu()->p_email(), "None");
}

TEST_F(Messages, TheTitleIsRequiredAndItsPlaceholderIsNoTitle) {
    TfrmBonus& w = open();
    // Both the placeholder and a title of spaces only are refused with the same message.
    for (const QString& title : {TfrmBonus::TitlePlaceholder(), QStringLiteral("  ")}) {
        Questions::clearShownTexts();
        write(w, title, 1);
        w.btnRegistrar->click();
        EXPECT_EQ(Questions::shownTexts(), QStringList{"O Título do recado é obrigatório"});
    }
    // Neither refused attempt reached the register.
    EXPECT_EQ(FRegisters->recados().p_Count(), 0);
    // The placeholder leaves on entry and comes back on an empty exit.
    w.edtTitulo->setText(TfrmBonus::TitlePlaceholder());
    // The window is activated and focused, and a FocusIn event is also sent directly, so the
    // title's handler runs even if the offscreen platform delivers no focus change.
    w.activateWindow();
    w.edtTitulo->setFocus();
    QApplication::sendEvent(w.edtTitulo, new QFocusEvent(QEvent::FocusIn));
    EXPECT_TRUE(w.edtTitulo->text().isEmpty());
    QFocusEvent out(QEvent::FocusOut);
    // Leaving the field while it is empty puts the placeholder back.
    QApplication::sendEvent(w.edtTitulo, &out);
    EXPECT_EQ(w.edtTitulo->text(), TfrmBonus::TitlePlaceholder());
}

TEST_F(Messages, TheReaderWindowMarksTheMessageRead) {
    TfrmBonus& w = open();
    // Automatic mail is off so registering makes no SMTP attempt.
    w.chkEmailAuto->setChecked(false);
    write(w, QStringLiteral("Ler"), 1);
    w.btnRegistrar->click();
    TfrmLeituraRecado* reader = w.Ler(rowOf("Ler"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->windowTitle(), "Leitura de recados - Ler");
    EXPECT_TRUE(reader->mmoRecado->isReadOnly());
    EXPECT_EQ(reader->mmoRecado->toPlainText(), "Ligar para o banco\nantes das 17h");
    // The message stays unread while the reader is open; closing the reader is what marks it read.
    EXPECT_EQ(reloaded()->p_RecadoAtu()->p_Lido(), false);
    reader->btnFechar->click();
    EXPECT_EQ(rowOf("Ler"), -1);  // read ones are listed only when asked for
    // Ticking the box lists read messages again at once, with "Sim" in the read column.
    w.chkLidosSempre->setChecked(true);
    ASSERT_GE(rowOf("Ler"), 0);
    EXPECT_EQ(w.grdRecados->item(rowOf("Ler"), 5)->text(), "Sim");
    auto stored = reloaded();
    ASSERT_GE(stored->RecadoFind("Ler"), 0);
    EXPECT_TRUE(stored->p_RecadoAtu()->p_Lido());
}

TEST_F(Messages, ThePopupDeletesMarksReadAndRemovesTheReadOnesIntoTheHistory) {
    TfrmBonus& w = open();
    w.chkEmailAuto->setChecked(false);
    // Read messages stay listed, so "dois" can be checked after marking. The history option sends
    // removed messages to a separate register.
    w.chkLidosSempre->setChecked(true);
    w.chkHistoryUse->setChecked(true);
    for (const QString& t :
         {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três")}) {
        write(w, t, 1);
        w.btnRegistrar->click();
    }
    w.grdRecados->setCurrentCell(rowOf("um"), 0);
    // Deleting removes the row from the grid. The deleted message later turns up in the history
    // register.
    w.actExcluir->trigger();
    EXPECT_EQ(column(w.grdRecados, 3), (QStringList{"dois", "três"}));
    w.grdRecados->setCurrentCell(rowOf("dois"), 0);
    w.actMarcarLido->trigger();
    EXPECT_EQ(w.grdRecados->item(rowOf("dois"), 5)->text(), "Sim");
    // The read mark is already on disk right after the action.
    EXPECT_TRUE(reloaded()->RecadoFind("dois") >= 0 && reloaded()->p_RecadoAtu());
    // Removing read messages leaves only the unread "três", both on screen and in the file.
    w.actRemoverLidos->trigger();
    EXPECT_EQ(column(w.grdRecados, 3), QStringList{"três"});
    auto stored = reloaded();
    EXPECT_EQ(stored->p_Count(), 1);
    EXPECT_GE(stored->RecadoFind("três"), 0);
    // The history is a second register in the data folder. It holds both the deleted "um" and the
    // removed read "dois".
    TRecadoManager history(QStringLiteral("Recado Historico"), Folders().DataFolder);
    EXPECT_EQ(history.p_Count(), 2);
    ASSERT_GE(history.RecadoFind("dois"), 0);
    EXPECT_TRUE(history.p_RecadoAtu()->p_Lido());
    EXPECT_GE(history.RecadoFind("um"), 0);
}

TEST_F(Messages, TheSettingsAreReadAtCreationAndWrittenAtTheEnd) {
    const QString ini = Folders().AppFolder + QStringLiteral("Recado.ini");
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("Recado/LidosSempre", true);
        s.setValue("Recado/EmailAuto", false);
    }
    TfrmBonus& w = open();
    // Keys absent from the file take the screen's defaults: chkLidosSave checked and chkHistoryUse
    // unchecked.
    EXPECT_TRUE(w.chkLidosSave->isChecked());
    EXPECT_FALSE(w.chkHistoryUse->isChecked());
    EXPECT_TRUE(w.chkLidosSempre->isChecked());
    EXPECT_FALSE(w.chkEmailAuto->isChecked());
    w.chkLidosSave->setChecked(false);
    // Destroying the screen writes the settings back, and a new QSettings object then reads that
    // file.
    FScreen.reset();
    QSettings s(ini, QSettings::IniFormat);
    EXPECT_FALSE(s.value("Recado/LidosSavfe").toBool());
    EXPECT_TRUE(s.value("Recado/LidosSempre").toBool());
    EXPECT_FALSE(s.value("Recado/EmailAuto").toBool());
}

TEST_F(Messages, MiniCadastroChecksNameNicknameAndPersonalEmailBeforeSaving) {
    TfrmBonus& w = open();
    // Switches to the tab that holds the person form.
    w.pgcBonus->setCurrentIndex(2);
    // Adds one contact row using the type combo, the ID field and the add button.
    const auto contact = [&](const QString& aTipo, const QString& aID) {
        w.cbbTipoContato->setCurrentText(aTipo);
        w.edtContatoID->setText(aID);
        w.btnAdicionarContato->click();
    };
    struct Case {
        QString nome, apelido;
        bool email;
        QString message;
    };
    // Each case either lacks one required part or repeats Ana's existing name and alias. Each must
    // be refused with exactly its own message.
    const Case cases[] = {
        {"", "cid", true, "Nome não preenchido"},
        {"Cid Souza", "", true, "Apelido não preenchido"},
        {"Cid Souza", "cid", false, "Email pessoal não incluido"},
        {"Ana Maria", "ana", true, "Já existe uma pessoa com este nome e apelido."},
    };
    for (const Case& c : cases) {
        // "Novo" asks before dropping a form that has contacts. Answering yes lets it clear the
        // form left by the previous case.
        if (w.grdContatos->rowCount() > 0) Questions::setNextAnswer(true);  // leave the last one
        w.btnNovo->click();
        w.edtNome->setText(c.nome);
        w.edtApelido->setText(c.apelido);
        contact(QStringLiteral("Celular pessoal"), QStringLiteral("11 9999-0000"));
        if (c.email) contact(QStringLiteral("eMail pessoal"), QStringLiteral("x@teste.local"));
        Questions::clearShownTexts();
        EXPECT_FALSE(w.SalvarRegistro()) << c.message.toStdString();
        EXPECT_EQ(Questions::shownTexts(), QStringList{c.message});
    }
    // None of the refused attempts saved Cid.
    EXPECT_EQ(FRegisters->pessoas().pessFind("Cid Souza", "cid"), -1);

    Questions::setNextAnswer(true);
    w.btnNovo->click();
    // The yes answer cleared the contact grid.
    EXPECT_EQ(w.grdContatos->rowCount(), 0);
    w.edtNome->setText(QStringLiteral("Cid Souza"));
    w.edtApelido->setText(QStringLiteral("cid"));
    w.cbbSexo->setCurrentText(QStringLiteral("Feminino"));
    w.cbbCategoria->setCurrentText(QStringLiteral("Familiar"));
    contact(QStringLiteral("eMail pessoal"), QStringLiteral("velho@teste.local"));
    Questions::clearShownTexts();
    // A second personal e-mail asks whether to update the existing row. Answering yes replaces the
    // address in place, so the grid still has one row.
    Questions::setNextAnswer(true);
    contact(QStringLiteral("eMail pessoal"), QStringLiteral("cid@teste.local"));
    EXPECT_EQ(Questions::shownTexts(), QStringList{"O Item já existe na grade. Atualizar?"});
    EXPECT_EQ(w.grdContatos->rowCount(), 1);
    ASSERT_TRUE(w.SalvarRegistro());
    // The person is read back from the "Pessoas" file in the data folder.
    TPessFile stored(Folders().DataFolder, QStringLiteral("Pessoas"));
    ASSERT_GE(stored.pessFind("Cid Souza", "cid"), 0);
    const TPessData& p = *stored.p_Pessoa();
    // The person's e-mail is taken from the personal e-mail contact.
    EXPECT_EQ(p.p_Email(), "cid@teste.local");
    EXPECT_EQ(p.p_Sexo(), "Feminino");
    EXPECT_EQ(p.p_Cat(), "Familiar");
    ASSERT_EQ(p.contatos().size(), 1u);
    EXPECT_EQ(p.contatos()[0]->p_Tipo(), "eMail pessoal");
    EXPECT_EQ(p.contatos()[0]->p_ID(), "cid@teste.local");
    // The new person can be chosen at once.
    EXPECT_GE(w.cbbPQuemCad->findText("cid - Cid Souza"), 0);

    // "Novo" with unsaved edits asks first.
    w.edtNome->setText(QStringLiteral("Dan"));
    // setText does not emit textEdited, so the signal is emitted by hand to mark the form as
    // edited.
    Q_EMIT w.edtNome->textEdited("Dan");
    Questions::clearShownTexts();
    // Answering no to the abandon question keeps the edits in the form.
    Questions::setNextAnswer(false);
    w.btnNovo->click();
    EXPECT_EQ(Questions::shownTexts(), QStringList{"Edição em andamento. Abandonar?"});
    EXPECT_EQ(w.edtNome->text(), "Dan");
}

}  // namespace
