// The people screen with real widgets offscreen and real registers in a temporary folder.
#include "AddressMarks.h"
#include "CameraDriver.h"
#include "Globals.h"
#include "Loans.h"
#include "MailServers.h"
#include "People.h"
#include "PeopleScreen.h"
#include "PhotoStrip.h"
#include "PostalCodeWeb.h"
#include "Questions.h"
#include "Registers.h"
#include "Routines.h"
#include "TestSupport.h"
#include "Things.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using quillo::copyFilesTo;
using quillo::Folders;
using quillo::FolderSet;

namespace {

// Drives the people screen through its own slots, buttons and grids over registers built in a
// temporary folder set. Each test then checks what the widgets show and what a freshly built
// TPessFile or TEmprestimoManager reads back from disk. SetUp swaps the global Folders() for the
// temporary set, copies the postal-code data into it and puts Questions in headless mode, where
// prompts are recorded and answered from a queue. TearDown undoes these steps, destroying the
// screen before the registers it was given. The helpers type as a user would, add contacts and
// addresses through the screen's buttons, and find grid rows by text; column returns one grid
// column, with an empty string for a missing cell.
QStringList column(const QTableWidget* aGrid, int aColumn) {
    QStringList out;
    for (int r = 0; r < aGrid->rowCount(); ++r)
        out << (aGrid->item(r, aColumn) ? aGrid->item(r, aColumn)->text() : QString());
    return out;
}

// Returns -1 when no row holds the text, because QStringList::indexOf does; edit asserts on that,
// while other callers pass the row straight to setCurrentCell.
int rowWith(const QTableWidget* aGrid, int aColumn, const QString& aText) {
    return int(column(aGrid, aColumn).indexOf(aText));
}

class PeopleScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        // The previous folder set is kept so TearDown can restore it for whatever runs next.
        FSaved = Folders();
        const FolderSet f = quillo::test::MakeFolders(FRoot.path());
        // Local postal-code lookups in these tests read the files copied here from the source
        // tree.
        copyFilesTo(QStringLiteral(QUILLO_SOURCE_DIR "/data/cep"), f.CepFolder,
                    QStringLiteral("*.*"));
        Folders() = f;
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        // The registers are built over the temporary folders, so every file the screen writes
        // lands under FRoot.
        FRegisters = std::make_unique<Registers>(f);
    }
    void TearDown() override {
        FScreen.reset();
        FRegisters.reset();
        Folders() = FSaved;
        Questions::setHeadless(false);
    }

    TfrmPessoas& open() {
        // Any earlier screen is destroyed first, so each call starts from a fresh form over the
        // same registers.
        FScreen.reset();
        TPeopleScreenContext ctx = TPeopleScreenContext::of(*FRegisters);
        // signedIn supplies a fixed alias, name and e-mail as the logged-in user, which
        // MeRegistrar reads.
        ctx.signedIn = [] {
            return TSignedInPerson{"marta", QString::fromUtf8("Marta Gonçalves"),
                                   "marta@exemplo.com.br"};
        };
        FScreen = std::make_unique<TfrmPessoas>(ctx);
        // The window is shown at a fixed size so that visibility checks through isHidden and the
        // keyboard tests have a real, laid-out widget tree.
        FScreen->resize(1100, 760);
        FScreen->show();
        return *FScreen;
    }
    TPessFile& people() { return FRegisters->pessoas(); }
    // The register as the next start of the program reads it.
    std::unique_ptr<TPessFile> reloaded() {
        // A new TPessFile reads "Pessoas" from the data folder, so checks made through it see only
        // what was saved, never the in-memory register.
        return std::make_unique<TPessFile>(Folders().DataFolder, "Pessoas");
    }

    // Fills the person's page and the e-mail contact as a user types them.
    void type(QLineEdit* aEdit, const QString& aText) {
        aEdit->setFocus();
        aEdit->clear();
        aEdit->setText(aText);
        // setText alone does not emit textEdited; emitting it makes the screen react as it does to
        // typing.
        Q_EMIT aEdit->textEdited(aText);
    }
    void contact(const QString& aType, const QString& aID, const QString& aObs = {}) {
        FScreen->cbTipoContato->setCurrentText(aType);
        type(FScreen->edtContatoID, aID);
        FScreen->mmoObs->setPlainText(aObs);
        // Only AdicionarContato puts the contact into the contacts grid; the filled fields alone
        // add nothing.
        FScreen->AdicionarContato();
    }
    void person(const QString& aNome, const QString& aApelido, bool aEmail = true) {
        type(FScreen->edtNome, aNome);
        type(FScreen->edtApelido, aApelido);
        // By default a person gets a personal e-mail built from the alias, because saving requires
        // one.
        if (aEmail) contact("eMail pessoal", aApelido + QStringLiteral("@exemplo.com.br"));
    }
    void address(const QString& aKind, const QString& aRua, const QString& aNum) {
        FScreen->cbEnderDe->setCurrentText(aKind);
        type(FScreen->edtRua, aRua);
        type(FScreen->edtNumero, aNum);
        type(FScreen->edtBairro, QStringLiteral("Centro"));
        FScreen->AdicionarEndereco();
    }
    // Picks a person on the search page and starts editing them.
    void edit(const QString& aApelido) {
        // Column 1 of the search grid holds the alias; the row must be current before Editar,
        // which edits the current person.
        const int r = rowWith(FScreen->grdPesquisa, 1, aApelido);
        ASSERT_GE(r, 0) << aApelido.toStdString();
        FScreen->grdPesquisa->setCurrentCell(r, 1);
        FScreen->Editar();
    }

    QTemporaryDir FRoot;
    FolderSet FSaved;
    std::unique_ptr<Registers> FRegisters;
    std::unique_ptr<TfrmPessoas> FScreen;
};

}  // namespace

TEST_F(PeopleScreen, SavingIsRefusedWithTheLastFailedCheckAndNothingChanges) {
    TfrmPessoas& s = open();
    const struct {
        const char *nome, *apelido;
        bool email;
        const char* message;
    } cases[] = {
        {"", "", false, "Email pessoal não incluido"},
        {"", "ana", true, "Nome não preenchido"},
        {"Ana Lima", "", true, "Apelido não preenchido"},
        {"Ana Lima", "ana", false, "Email pessoal não incluido"},
    };
    // The cases show that only the last failed check is shown: with name, alias and e-mail all
    // missing, the message is the e-mail one, so the check order is name, alias, e-mail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // After the first case the form counts as modified, so Novo asks whether to abandon it,
        // and the queued yes lets it clear the form.
        if (s.p_EditModified() == emModified) Questions::setNextAnswer(true);  // abandon it
        s.Novo();
        // The automatic e-mail is off here so each case decides the contact itself; a cell-phone
        // contact fills the list without giving a personal e-mail.
        person(QString::fromUtf8(c.nome), QString::fromUtf8(c.apelido), false);
        if (!c.email) contact("Celular pessoal", "11 99999-0000");
        if (c.email) contact("eMail pessoal", "ana@exemplo.com.br");
        Questions::clearShownTexts();
        s.Salvar();
        // Exactly one message appears, even in the first case where three checks fail.
        EXPECT_EQ(Questions::shownTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(s.edtNome->text(), QString::fromUtf8(c.nome));  // the form stays
        EXPECT_TRUE(s.btnSalvar->isEnabled());
        EXPECT_EQ(people().p_PessCount(), 0);
        EXPECT_FALSE(QFile::exists(Folders().DataFolder + "/Pessoas.pess"));
        // A missing e-mail brings its page to the front with its type chosen.
        if (!c.email) {
            EXPECT_EQ(s.pgcCadastro->currentWidget(), s.tabContato);
            EXPECT_EQ(s.cbTipoContato->currentText(), "eMail pessoal");
        }
    }
    // The requirement is told where contacts are entered, and its type leads the list.
    EXPECT_EQ(s.cbTipoContato->itemText(0), "eMail pessoal");
    EXPECT_EQ(s.lblEmailObrigatorio->text(), QString::fromUtf8("* eMail pessoal obrigatório"));
    EXPECT_EQ(s.lblEmailObrigatorio->parentWidget(), s.tabContato);
}

TEST_F(PeopleScreen, ARenamedPersonIsListedAndStoredUnderTheNewNameOnly) {
    TfrmPessoas& s = open();
    person("Ana Lima", "ana");
    address("Casa", "Paulista", "1000");
    s.Salvar();
    ASSERT_EQ(Questions::shownTexts(), QStringList());
    EXPECT_EQ(column(s.grdPesquisa, 2), QStringList{"Ana Lima"});

    edit("ana");
    EXPECT_EQ(s.p_EditMode(), modeEdit);
    // Column 9 of the address grid holds the pending action; an address loaded with the person is
    // marked "Nada a fazer".
    EXPECT_EQ(column(s.grdEnderecos, 9), QStringList{"Nada a fazer"});
    type(s.edtNome, "Ana Souza");
    s.Salvar();
    EXPECT_EQ(column(s.grdPesquisa, 2), QStringList{"Ana Souza"});
    // A successful save of an edited person puts the screen back in insert mode.
    EXPECT_EQ(s.p_EditMode(), modeIns);

    auto again = reloaded();
    // p_Names joins name and alias with a tab; a single entry means the rename replaced the record
    // rather than adding one.
    EXPECT_EQ(again->p_Names(), QStringList{"Ana Souza\tana"});
    ASSERT_GE(again->pessFind("Ana Souza", "ana"), 0);
    EXPECT_EQ(again->p_Pessoa()->p_EnderCount(), 1);
    EXPECT_EQ(again->p_Pessoa()->p_Email(), "ana@exemplo.com.br");
    EXPECT_EQ(again->pessFind("Ana Lima", "ana"), -1);
}

TEST_F(PeopleScreen, ARenameCarriesOverToTheOpenAndReturnedLoansThatNameThePerson) {
    TfrmPessoas& s = open();
    person("Ana Lima", "ana");
    s.Salvar();
    person("Bia Lima", "bia");
    s.Salvar();
    TEmprestimoManager& loans = FRegisters->emprestimos();
    // Creates an in-memory loan whose parties take the form alias, tab, name, and returns its ID
    // for the checks below.
    const auto lend = [&](const char* aEu, const char* aQuem, const char* aThing,
                          const char* aTime) {
        loans.EmprestimoIns();
        TEmprestimo* e = loans.p_EmprestimoAtu();
        e->set_p_Eu(QString::fromUtf8(aEu));
        e->set_p_Quem(QString::fromUtf8(aQuem));
        e->set_p_OQ(QStringLiteral("Livro\t") + QString::fromUtf8(aThing));
        e->set_p_DataCad("10/03/2015");
        e->set_p_HoraCad(QString::fromLatin1(aTime));
        e->set_p_CobraQuando(TEmprestimo::Indeterminado());
        return e->p_ID();
    };
    const QString toAna = lend("marta\tMarta", "ana\tAna Lima", "Dom Casmurro", "09:05:03");
    const QString fromAna = lend("ana\tAna Lima", "bia\tBia Lima", "Iracema", "09:06:00");
    const QString toBia = lend("marta\tMarta", "bia\tBia Lima", "Helena", "09:07:00");
    // This party differs from the stored person only in case, yet the rename below still rewrites
    // it, so the party match ignores case.
    const QString returned = lend("marta\tMarta", "ANA\tana lima", "Senhora", "09:08:00");
    ASSERT_TRUE(loans.save());
    // DarBaixa marks the loan returned; the later read finds it in "EmprestimosHist", not in
    // "Emprestimos".
    ASSERT_TRUE(loans.DarBaixa(returned));

    edit("ana");
    type(s.edtNome, "Ana Souza");
    type(s.edtApelido, "aninha");
    s.Salvar();
    ASSERT_EQ(Questions::shownTexts(), QStringList());

    // The documents as the next start reads them: the parties follow the new identity, and the
    // identifiers, which name the collection logs, stay.
    const auto parties = [](const QString& aFile) {
        // A fresh manager over each file shows what reached disk, keyed by loan ID.
        TEmprestimoManager r(aFile, Folders().DataFolder);
        r.set_p_LogLoading(TLogLoading::Lazy);
        r.initialize();
        QMap<QString, QString> out;
        for (const auto& e : r.p_Emprestimos())
            out[e->p_ID()] = e->p_Eu() + QStringLiteral(" | ") + e->p_Quem();
        return out;
    };
    // Both the lender and the borrower side are rewritten, while the loan between the two
    // untouched people stays as it was.
    EXPECT_EQ(parties("Emprestimos"),
              (QMap<QString, QString>{{toAna, "marta\tMarta | aninha\tAna Souza"},
                                      {fromAna, "aninha\tAna Souza | bia\tBia Lima"},
                                      {toBia, "marta\tMarta | bia\tBia Lima"}}));
    EXPECT_EQ(parties("EmprestimosHist"),
              (QMap<QString, QString>{{returned, "marta\tMarta | aninha\tAna Souza"}}));
    // The run's own register follows too, so its next save keeps the new names.
    ASSERT_GE(loans.findByID(toAna), 0);
    EXPECT_EQ(loans.p_EmprestimoAtu()->p_Quem(), "aninha\tAna Souza");
}

TEST_F(PeopleScreen, RenamingOntoAnotherPersonsIdentityIsRefused) {
    TfrmPessoas& s = open();
    person("Ana Lima", "ana");
    s.Salvar();
    person("Bia Lima", "bia");
    s.Salvar();
    edit("bia");
    // The new name and alias differ only in case from the other person's, and the save is still
    // refused.
    type(s.edtNome, "ANA LIMA");
    type(s.edtApelido, "Ana");
    s.Salvar();
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{QString::fromUtf8("Já existe uma pessoa com este nome e apelido.")});
    EXPECT_EQ(reloaded()->p_Names(), (QStringList{"Ana Lima\tana", "Bia Lima\tbia"}));
}

TEST_F(PeopleScreen, UpdatingAContactOfAnEditedPersonReplacesItsNotes) {
    TfrmPessoas& s = open();
    person("Ana Lima", "ana", false);
    contact("eMail pessoal", "ana@exemplo.com.br", "primeira\nsegunda");
    s.Salvar();
    edit("ana");
    const int row = rowWith(s.grdContatos, 0, "eMail pessoal");
    ASSERT_GE(row, 0);
    // The type combo is locked so the update stays on the same contact type.
    s.ContatoEscolhido(row);  // the stored contact fills the fields, its type locked
    EXPECT_EQ(s.mmoObs->toPlainText(), "primeira\nsegunda");
    EXPECT_FALSE(s.cbTipoContato->isEnabled());
    // The queued yes answers the "already in the grid, update?" question that AdicionarContato
    // asks.
    Questions::setNextAnswer(true);
    type(s.edtContatoID, "ana.lima@exemplo.com.br");
    s.mmoObs->setPlainText("nova");
    s.AdicionarContato();
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{QString::fromUtf8("O Item já existe na grade. Atualizar?")});
    // Column 3 of the contacts grid holds the pending action, so the existing row now reads
    // "Atualizar" instead of a second row being added.
    EXPECT_EQ(column(s.grdContatos, 3), QStringList{"Atualizar"});
    s.Salvar();
    auto again = reloaded();
    ASSERT_GE(again->pessFind("Ana Lima", "ana"), 0);
    TPessData* p = again->p_Pessoa();
    ASSERT_GE(p->ContatoFind("eMail pessoal"), 0);
    // Notes are stored as a list of lines, and the old two lines are replaced by the single new
    // one.
    EXPECT_EQ(p->p_ContatoAtu()->p_Obs(), QStringList{"nova"});
    EXPECT_EQ(p->p_ContatoAtu()->p_ID(), "ana.lima@exemplo.com.br");
    // p_Email follows the ID of the personal e-mail contact.
    EXPECT_EQ(p->p_Email(), "ana.lima@exemplo.com.br");
    EXPECT_EQ(p->p_ContatoCount(), 1);
}

TEST_F(PeopleScreen, AHomeAddressOfANewPersonIsSavedWhenThePersonPickedBeforeHasOne) {
    TfrmPessoas& s = open();
    person("Ana Lima", "ana");
    address("Casa", "Paulista", "1000");
    s.Salvar();
    // The earlier person, who has a "Casa" address, is made current in the register before Novo.
    s.grdPesquisa->setCurrentCell(rowWith(s.grdPesquisa, 1, "ana"), 1);  // Ana is current
    ASSERT_EQ(people().p_Pessoa()->p_Apelido(), "ana");
    s.Novo();
    person("Bia Lima", "bia");
    address("Casa", "Augusta", "20");
    // The new person's "Casa" address is still marked for insertion, and after saving each person
    // keeps their own street.
    EXPECT_EQ(column(s.grdEnderecos, 9), QStringList{"Inserir"});
    s.Salvar();
    auto again = reloaded();
    ASSERT_GE(again->pessFind("Bia Lima", "bia"), 0);
    ASSERT_GE(again->p_Pessoa()->EnderFind("Casa"), 0);
    EXPECT_EQ(again->p_Pessoa()->p_EnderAtu()->p_Rua(), "Augusta");
    ASSERT_GE(again->pessFind("Ana Lima", "ana"), 0);
    ASSERT_GE(again->p_Pessoa()->EnderFind("Casa"), 0);
    EXPECT_EQ(again->p_Pessoa()->p_EnderAtu()->p_Rua(), "Paulista");
}

TEST_F(PeopleScreen, PostalCodesTheDirectoryLacksShowThePanelAndMalformedOnesSayCepInvalido) {
    TfrmPessoas& s = open();
    const struct {
        const char* typed;
        bool panel;
        const char* message;
    } cases[] = {
        {"99999999", true, nullptr},   // no state has this prefix
        {"01310-999", true, nullptr},  // the state's file lacks it
        {"", false, "CEP inválido"},          {"1234", false, "CEP inválido"},
        {"01310-10a", false, "CEP inválido"}, {"013101000", false, "CEP inválido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        s.edtRua->setText("fica como estava");
        Questions::clearShownTexts();
        s.edtCEP->setText(QString::fromLatin1(c.typed));
        s.EncontrarCEP();
        // The not-found panel is only for well-formed codes the local files lack. Malformed input,
        // such as an empty, short or over-long code or one with a letter, gives "CEP inválido"
        // instead.
        EXPECT_EQ(!s.pnlCepNaoEncontrado->isHidden(), c.panel);
        EXPECT_EQ(Questions::shownTexts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        // Neither outcome touches the street field.
        EXPECT_EQ(s.edtRua->text(), "fica como estava");
    }
    // A code found locally is accepted with or without its hyphen; it fills every address field,
    // including the state's full name, and hides the panel.
    for (const char* typed : {"01310100", "01310-100"}) {
        s.edtCEP->setText(QString::fromLatin1(typed));
        s.EncontrarCEP();
        EXPECT_TRUE(s.pnlCepNaoEncontrado->isHidden());
        EXPECT_EQ(s.edtTipo->text(), "Avenida");
        EXPECT_EQ(s.edtRua->text(), "Paulista");
        EXPECT_EQ(s.edtBairro->text(), "Bela Vista");
        EXPECT_EQ(s.edtCidade->text(), QString::fromUtf8("São Paulo"));
        EXPECT_EQ(s.edtUF->text(), "SP");
        EXPECT_EQ(s.edtUFExt->text(), QString::fromUtf8("São Paulo"));
    }
}

TEST_F(PeopleScreen, TheWebLookupFillsTheAddressOrSaysInOneLineWhyNot) {
    TestCepServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    server.put("70040010", R"({"cep": "70040-010", "logradouro": "Praça dos Três Poderes",
        "bairro": "Zona Cívico-Administrativa", "localidade": "Brasília", "uf": "DF"})");
    {
        // The web lookup reads its URL template and timeout in seconds from CepWeb.ini; the block
        // ends the QSettings so the values reach the file before the screen opens.
        QSettings ini(Folders().AppFolder + "CepWeb.ini", QSettings::IniFormat);
        ini.setValue("CepWeb/Endereco", server.urlTemplate());
        ini.setValue("CepWeb/TempoLimiteSeg", 5);
    }
    TfrmPessoas& s = open();
    // The lookup is asynchronous; wait runs the event loop until finished is emitted or 10 s pass.
    QSignalSpy done(s.webLookup(), &TCepWebLookup::finished);
    s.edtCEP->setText("70040-999");
    s.EncontrarCEP();
    ASSERT_FALSE(s.pnlCepNaoEncontrado->isHidden());
    // A code the server lacks ends in a one-line message naming the code, and the street stays
    // empty.
    s.EncontrarNaWeb();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(s.lblCepMensagem->text(), QString::fromUtf8("CEP 70040-999 não encontrado na WEB."));
    EXPECT_TRUE(s.edtRua->text().isEmpty());

    s.edtCEP->setText("70040010");
    s.EncontrarNaWeb();
    ASSERT_TRUE(done.wait(10000));
    // The web's street line is split in two: "Praça dos Três Poderes" gives the type "Praça" and
    // the street "dos Três Poderes".
    EXPECT_EQ(s.edtTipo->text(), QString::fromUtf8("Praça"));
    EXPECT_EQ(s.edtRua->text(), QString::fromUtf8("dos Três Poderes"));
    EXPECT_EQ(s.edtBairro->text(), QString::fromUtf8("Zona Cívico-Administrativa"));
    EXPECT_EQ(s.edtCidade->text(), QString::fromUtf8("Brasília"));
    EXPECT_EQ(s.edtUF->text(), "DF");
    // The reply carries only "uf"; the full state name is derived from that code.
    EXPECT_EQ(s.edtUFExt->text(), "Distrito Federal");
    // A successful lookup clears the earlier message and hides the panel.
    EXPECT_TRUE(s.lblCepMensagem->text().isEmpty());
    EXPECT_TRUE(s.pnlCepNaoEncontrado->isHidden());
}

TEST_F(PeopleScreen, MeRegistrarTakesTheSignedInUserOnceAndThenSaysSo) {
    TfrmPessoas& s = open();
    // MeRegistrar copies alias, name and e-mail from signedIn into the form and locks the alias
    // field.
    s.MeRegistrar();
    EXPECT_EQ(s.edtApelido->text(), "marta");
    EXPECT_FALSE(s.edtApelido->isEnabled());
    EXPECT_EQ(s.edtNome->text(), QString::fromUtf8("Marta Gonçalves"));
    EXPECT_EQ(s.cbTipoContato->currentText(), "eMail pessoal");
    EXPECT_EQ(s.edtContatoID->text(), "marta@exemplo.com.br");
    // The e-mail sits only in the fields until AdicionarContato puts it in the grid, which the
    // save requires.
    s.AdicionarContato();
    s.Salvar();
    ASSERT_EQ(Questions::shownTexts(), QStringList());
    EXPECT_TRUE(s.edtApelido->isEnabled());

    // A second call finds the alias already registered, says so, and leaves the form empty without
    // adding anyone.
    s.MeRegistrar();
    EXPECT_EQ(Questions::shownTexts(), QStringList{QString::fromUtf8("Você já está registrado")});
    EXPECT_TRUE(s.edtNome->text().isEmpty());
    EXPECT_TRUE(s.edtApelido->text().isEmpty());
    EXPECT_EQ(people().p_PessCount(), 1);
    ASSERT_GE(reloaded()->pessFind("marta"), 0);
}

TEST_F(PeopleScreen, DeletingIsRefusedWhileThePersonHasAnOpenLoan) {
    TfrmPessoas& s = open();
    person("Ana Lima", "ana");
    s.Salvar();
    TEmprestimoManager& loans = FRegisters->emprestimos();
    // This loan is never saved; the deletion check still sees it in the run's register.
    loans.EmprestimoIns();
    TEmprestimo* loan = loans.p_EmprestimoAtu();
    loan->set_p_Eu("marta\tMarta");
    loan->set_p_Quem("ANA\tana lima");  // names compare ignoring case
    loan->set_p_OQ("Livro\tDom Casmurro");
    s.grdPesquisa->setCurrentCell(rowWith(s.grdPesquisa, 1, "ana"), 1);
    // The yes confirms the deletion question, and the open-loan check then refuses it with a
    // second message.
    Questions::setNextAnswer(true);
    s.Excluir();
    EXPECT_EQ(Questions::shownTexts(),
              (QStringList{QString::fromUtf8("Excluir Ana Lima (ana) do cadastro de pessoas?"),
                           QString::fromUtf8("Esta pessoa tem empréstimos em aberto.")}));
    EXPECT_EQ(column(s.grdPesquisa, 1), QStringList{"ana"});
    EXPECT_EQ(reloaded()->p_PessCount(), 1);

    // Once the loan is returned the refusal lifts, but deletion still needs a yes to the question.
    loan->set_p_Devolvido(true);
    Questions::clearShownTexts();
    Questions::setNextAnswer(false);  // not confirmed
    s.Excluir();
    EXPECT_EQ(reloaded()->p_PessCount(), 1);
    Questions::setNextAnswer(true);
    s.Excluir();
    EXPECT_EQ(column(s.grdPesquisa, 1), QStringList());
    EXPECT_EQ(reloaded()->p_PessCount(), 0);
}

TEST_F(PeopleScreen, DeletingAPersonDeletesTheirPhotoOnlyWhenNoOtherRecordUsesIt) {
    const QString picture = FRoot.filePath("retrato.png");
    QImage image(40, 50, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The chosen picture lies outside the photos folder, so the checks below can tell the copy
    // from the original.
    ASSERT_TRUE(image.save(picture));
    TfrmPessoas& s = open();
    for (const char* alias : {"ana", "bia", "caio"}) {
        person(QString::fromLatin1(alias).toUpper() + " Lima", QString::fromLatin1(alias));
        // The queued file name answers the file dialog that CarregarFoto opens.
        Questions::setNextFileName(picture);
        s.CarregarFoto();
        s.Salvar();
    }
    ASSERT_EQ(Questions::shownTexts(), QStringList());
    const auto photoOf = [&](const char* alias) {
        people().pessFind(QString::fromLatin1(alias));
        return people().p_Pessoa()->p_Foto();
    };
    const QString ana = photoOf("ana"), bia = photoOf("bia"), caio = photoOf("caio");
    for (const QString& f : {ana, bia, caio}) {
        // Each person's photo is a copy placed in the photos folder, never the user's file itself.
        EXPECT_TRUE(f.startsWith(Folders().FotosFolder + u'/')) << f.toStdString();
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    }
    EXPECT_NE(ana, bia);  // the enciphered name differs every time
    // Bia shares Ana's picture; a thing uses Caio's.
    people().pessFind("bia");
    // The second person's record now points at the first person's file, so that file is shared.
    people().p_Pessoa()->set_p_Foto(ana);
    people().save();
    TCoisaManager& things = FRegisters->coisas();
    things.coisaIns("Quadro", "Outro");
    things.p_coisaAtu()->p_Fotos() = QStringList{caio};

    const auto remove = [&](const char* alias) {
        s.grdPesquisa->setCurrentCell(rowWith(s.grdPesquisa, 1, QString::fromLatin1(alias)), 1);
        Questions::setNextAnswer(true);  // delete the person
        Questions::setNextAnswer(true);  // and the photo
        s.Excluir();
    };
    // Deleting a person removes the photo only once no other person or thing refers to it; the
    // shared file goes only with its last person.
    remove("ana");
    EXPECT_TRUE(QFile::exists(ana));  // Bia's too
    remove("caio");
    EXPECT_TRUE(QFile::exists(caio));  // the thing's too
    remove("bia");
    EXPECT_FALSE(QFile::exists(ana));
    EXPECT_TRUE(QFile::exists(picture));  // the user's own file is never touched
    EXPECT_EQ(reloaded()->p_PessCount(), 0);
}

TEST_F(PeopleScreen, TheStreetSearchPausesResumesAndStopsWhileTheWindowKeepsWorking) {
    // A state file with many streets, so that the search takes a while.
    QStringList lines;
    // Each line has five tab-separated fields: street, code, city, neighbourhood and type. For i =
    // 0 this gives "Rua Longa 0" and code "010000-000".
    for (int i = 0; i < 60000; ++i)
        lines << QStringLiteral("Rua Longa %1\t0%2-000\tCidade\tBairro\tRua")
                     .arg(i)
                     .arg(10000 + i % 89999);
    QFile rua(Folders().CepFolder + "/to.rua");
    ASSERT_TRUE(rua.open(QIODevice::WriteOnly));
    // The lines are joined with CRLF and written as Latin-1 to "to.rua", the file read for state
    // TO.
    rua.write(lines.join("\r\n").toLatin1());
    rua.close();
    TfrmPessoas& s = open();
    s.cbUF->setCurrentText("TO");

    Questions::clearShownTexts();
    // Fewer than three letters are refused before any search starts.
    s.edtLogradouro->setText("Ru");
    s.EncontrarRua();
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{QString::fromUtf8("Digite ao menos 3 letras do nome da rua.")});

    s.edtLogradouro->setText("longa");
    int pausedRows = -1, rowsAfterPause = -1, ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer counts ticks to show that the event loop keeps running while the search works.
    tick.start(10);
    // These timers fire during EncontrarRua, which processes events as it searches. The pause
    // comes at 100 ms, rows are counted 50 ms later, then again 350 ms after the pause, before
    // play and, 100 ms after that, stop.
    QTimer::singleShot(100, [&] {
        EXPECT_TRUE(s.btnPauseRua->isEnabled());
        s.btnPauseRua->click();
        QTimer::singleShot(50, [&] { pausedRows = s.grdRuas->rowCount(); });
        QTimer::singleShot(350, [&] {
            rowsAfterPause = s.grdRuas->rowCount();
            s.btnPlayRua->click();
            QTimer::singleShot(100, [&] { s.btnStopRua->click(); });
        });
    });
    // EncontrarRua returns only when the search ends or is stopped, after which the search button
    // is enabled again and the stop button disabled.
    s.EncontrarRua();
    EXPECT_GT(pausedRows, 0);
    EXPECT_EQ(rowsAfterPause, pausedRows);  // nothing found while paused
    EXPECT_GT(s.grdRuas->rowCount(), pausedRows);
    EXPECT_LT(s.grdRuas->rowCount(), 60000);  // stopped before the end
    EXPECT_GT(ticks, 20);                     // the window's timers ran meanwhile
    EXPECT_TRUE(s.btnEncontrarRua->isEnabled());
    EXPECT_FALSE(s.btnStopRua->isEnabled());

    // Choosing a result row fills the street and takes the state from cbUF, then hides the search
    // panel.
    s.RuaEscolhida(0);
    EXPECT_EQ(s.edtUF->text(), "TO");
    EXPECT_EQ(s.edtUFExt->text(), "Tocantins");
    EXPECT_EQ(s.edtRua->text(), "Rua Longa 0");
    EXPECT_TRUE(s.pnlBuscaRua->isHidden());
}

TEST_F(PeopleScreen, TypingNarrowsTheListByNameAliasOrEMailTogetherWithTheCategory) {
    TfrmPessoas& s = open();
    const struct {
        const char *nome, *apelido, *cat;
    } folks[] = {{"Ana Lima", "ana", "Amigo"},
                 {"Bruno Araújo", "bruno", "Familiar"},
                 {"Carla Dias", "cacau", "Amigo"}};
    for (const auto& f : folks) {
        person(QString::fromUtf8(f.nome), QString::fromUtf8(f.apelido));
        // The category is chosen after the fields are typed and before the save, which stores it
        // with the person.
        s.cbCategoria->setCurrentText(QString::fromUtf8(f.cat));
        s.Salvar();
    }
    const struct {
        const char* filter;
        const char* typed;
        QStringList aliases;
    } cases[] = {
        {"TUDO", "", {"ana", "bruno", "cacau"}},
        {"TUDO", "ARAUJO", {"bruno"}},         // accents and case do not matter
        {"TUDO", "cacau@exemplo", {"cacau"}},  // the e-mail
        {"TUDO", "a", {"ana", "bruno", "cacau"}},
        {"Amigo", "", {"ana", "cacau"}},
        {"Amigo", "dias", {"cacau"}},
        {"Familiar", "ana", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.typed);
        s.cbFiltro->setCurrentText(QString::fromUtf8(c.filter));
        // Setting the search text refilters the grid at once; no separate search call is made.
        s.edtProcurar->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(column(s.grdPesquisa, 1), c.aliases);
    }
}

TEST_F(PeopleScreen, SearchDetailsBrowseAddressesAndContacts) {
    TfrmPessoas& s = open();
    person("Ana Lima", "ana");
    contact("Skype", "ana.lima", "tarde");
    address("Casa", "Paulista", "1000");
    address("Trabalho", "Augusta", "20");
    s.Salvar();
    // Making a row current fills the detail panel, with the first address and the first contact
    // shown.
    s.grdPesquisa->setCurrentCell(0, 1);
    EXPECT_EQ(s.lblPesqNome->text(), "Ana Lima");
    EXPECT_TRUE(s.mmoPesqEndereco->toPlainText().startsWith("Casa\nPaulista 1000\nCentro"));
    // The previous and next buttons turn off at the ends of the person's address list.
    EXPECT_FALSE(s.btnEnderAnt->isEnabled());
    ASSERT_TRUE(s.btnEnderProx->isEnabled());
    s.btnEnderProx->click();
    EXPECT_TRUE(s.mmoPesqEndereco->toPlainText().startsWith("Trabalho\nAugusta 20"));
    EXPECT_FALSE(s.btnEnderProx->isEnabled());
    EXPECT_TRUE(s.btnEnderAnt->isEnabled());
    // The e-mail added by person comes first; its empty notes leave the trailing newline.
    EXPECT_EQ(s.mmoPesqContato->toPlainText(), "eMail pessoal\nana@exemplo.com.br\n");
    s.btnContatoProx->click();
    EXPECT_EQ(s.mmoPesqContato->toPlainText(), "Skype\nana.lima\ntarde");
}

TEST_F(PeopleScreen, KeysSaveStartAnewAndEditAndEveryInputHasAName) {
    TfrmPessoas& s = open();
    s.pgcPrincipal->setCurrentWidget(s.tabCadastro);
    // Shortcuts need an active window, which is set here because the screen is shown offscreen.
    QApplication::setActiveWindow(&s);
    person("Ana Lima", "ana");
    s.edtNome->setFocus();
    // Ctrl+S saves, Ctrl+N starts a new form after asking to abandon the edit, and Return on the
    // search grid edits the current row.
    QTest::keyClick(s.edtNome, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(reloaded()->p_PessCount(), 1);
    type(s.edtNome, "rascunho");
    Questions::setNextAnswer(true);  // abandon the edit
    QTest::keyClick(s.edtNome, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(s.edtNome->text().isEmpty());
    s.pgcPrincipal->setCurrentWidget(s.tabPesquisa);
    s.grdPesquisa->setFocus();
    s.grdPesquisa->setCurrentCell(0, 1);
    QTest::keyClick(s.grdPesquisa, Qt::Key_Return);
    EXPECT_EQ(s.p_EditMode(), modeEdit);
    EXPECT_EQ(s.edtNome->text(), "Ana Lima");
    s.pgcPrincipal->setCurrentWidget(s.tabPesquisa);
    s.grdPesquisa->setFocus();
    Questions::clearShownTexts();
    QTest::keyClick(s.grdPesquisa, Qt::Key_Delete);  // asks; unanswered means No
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{QString::fromUtf8("Excluir Ana Lima (ana) do cadastro de pessoas?")});
    EXPECT_EQ(reloaded()->p_PessCount(), 1);

    // Every control a user types into or chooses with has a name assistive tools read.
    for (QWidget* w : s.findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QPlainTextEdit*>(w) &&
            !qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QDateEdit*>(w))
            continue;
        if (w->objectName().startsWith("qt_") || w->parentWidget()->inherits("QComboBox") ||
            w->parentWidget()->inherits("QAbstractSpinBox") ||
            w->parentWidget()->inherits("QTabBar") || w->inherits("QHeaderView") ||
            w->inherits("QLineEditIconButton") || w->inherits("QTableCornerButton"))
            continue;  // parts of Qt's own controls
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        // The class and object names in the failure message point to the control that lacks a
        // name.
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

TEST_F(PeopleScreen, TirarFotoTakesOnePhotoNamedAfterTheAliasAndStoresItWithThePerson) {
    ScopedPatternCamera camera;
    TfrmPessoas& s = open();
    // Without an alias the camera does not open, and a message asks for the alias first.
    s.lnkTirarFoto->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Por favor! Preencha o campo Apelido antes de tirar foto."});

    person("Ana Lima", "Ana Lima");
    QString base;
    TQtdFotos qtd = qfMult;
    // The handler runs when the camera window opens. It records the base name and the photo-count
    // mode, takes two photos, keeps the second and confirms.
    WhenTheCameraOpens([&](TfrmCamCap& aWindow) {
        base = aWindow.p_NomeBase();
        qtd = aWindow.p_QtdFotos();
        TakePhotos(aWindow, 2);
        aWindow.lstFotos->item(1)->setSelected(true);
        aWindow.btnOK->click();
    });
    s.lnkTirarFoto->linkActivated(QStringLiteral("#"));

    // The space in the alias becomes an underscore and photos are numbered from 000, so the second
    // photo is 001. The unchosen 000 file is removed.
    const QString taken = Folders().FotosFolder + QStringLiteral("/Ana_Lima001.jpg");
    EXPECT_EQ(base, QStringLiteral("Ana Lima"));
    EXPECT_EQ(qtd, qfOne);
    EXPECT_EQ(s.imgFoto->file(), taken);
    EXPECT_FALSE(QFile::exists(Folders().FotosFolder + QStringLiteral("/Ana_Lima000.jpg")));
    // The form becomes modified after a photo is taken.
    EXPECT_EQ(s.p_EditModified(), emModified);

    // Saved, the person keeps the photo under its stored name and the camera's file goes.
    Questions::clearShownTexts();
    s.Salvar();
    ASSERT_EQ(Questions::shownTexts(), QStringList());
    auto again = reloaded();
    ASSERT_GE(again->pessFind("Ana Lima", "Ana Lima"), 0);
    // Saving copies the photo under a stored name in the photos folder and removes the camera's
    // file.
    const QString stored = again->p_Pessoa()->p_Foto();
    EXPECT_TRUE(stored.startsWith(Folders().FotosFolder + u'/')) << stored.toStdString();
    EXPECT_FALSE(QImage(stored).isNull());
    EXPECT_FALSE(QFile::exists(taken));

    // Cancelled, the photo stays as it was.
    edit("Ana Lima");
    // Cancelling, confirmed by the queued yes, leaves the earlier photo and the form unmodified.
    WhenTheCameraOpens([](TfrmCamCap& aWindow) {
        TakePhotos(aWindow, 1);
        Questions::setNextAnswer(true);
        aWindow.btnCancelar->click();
    });
    s.lnkTirarFoto->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(s.imgFoto->file(), stored);
    EXPECT_EQ(s.p_EditModified(), emNotModified);
}

// An address that bounced shows on the person, "Tentar de novo" clears it, and a corrected
// address clears its mark and takes its place in the person's open loans.
TEST_F(PeopleScreen, ABouncedAddressShowsAndACorrectedOneReplacesItInTheOpenLoans) {
    TfrmPessoas& s = open();
    person("Ana Lima", "ana");
    s.Salvar();
    TEmprestimoManager& loans = FRegisters->emprestimos();
    loans.EmprestimoIns();
    TEmprestimo* e = loans.p_EmprestimoAtu();
    e->set_p_Eu("marta\tMarta");
    e->set_p_Quem("ana\tAna Lima");
    e->set_p_OQ("Livro\tDom Casmurro");
    e->set_p_DataCad("10/03/2025");
    e->set_p_CobraQuando(TEmprestimo::Indeterminado());
    // The loan carries two e-mail addresses, and only the first one bounces below.
    e->p_Emails() << "ana@exemplo.com.br"
                  << "ana.trabalho@exemplo.com.br";
    const QString id = e->p_ID();
    ASSERT_TRUE(loans.save());
    quillo::TAddressMarks marks(Folders().DataFolder);
    ASSERT_TRUE(marks.report("ana@exemplo.com.br", true, "r1",
                             QDateTime(QDate(2026, 12, 17), QTime(9, 0)), "5.1.1", "User unknown",
                             id));

    // Clearing the current cell first makes re-selecting the row a real change, so the bounce
    // label is refreshed.
    const auto pick = [&] {
        s.grdPesquisa->setCurrentCell(-1, -1);
        s.grdPesquisa->setCurrentCell(rowWith(s.grdPesquisa, 1, "ana"), 1);
    };
    pick();
    EXPECT_FALSE(s.lblRecusado->isHidden());
    EXPECT_TRUE(
        s.lblRecusado->text().contains("E-mail recusado: ana@exemplo.com.br — 5.1.1 User unknown"))
        << s.lblRecusado->text().toStdString();
    // "Tentar de novo" drops the mark, so no address is listed as failing.
    s.btnTentarDeNovo->click();
    EXPECT_TRUE(s.lblRecusado->isHidden());
    EXPECT_TRUE(marks.failing().isEmpty());

    // It bounces again; the user types the right address.
    ASSERT_TRUE(marks.report("ana@exemplo.com.br", true, "r2",
                             QDateTime(QDate(2026, 12, 18), QTime(9, 0)), "5.1.1", "User unknown",
                             id));
    // Correcting the contact clears the mark and replaces the bounced address in the loan's list
    // at its position, leaving the other address as it was.
    edit("ana");
    s.ContatoEscolhido(rowWith(s.grdContatos, 0, "eMail pessoal"));
    Questions::setNextAnswer(true);
    type(s.edtContatoID, "ana.lima@exemplo.com.br");
    s.AdicionarContato();
    s.Salvar();
    EXPECT_TRUE(marks.failing().isEmpty());
    TEmprestimoManager again("Emprestimos", Folders().DataFolder);
    again.set_p_LogLoading(TLogLoading::Lazy);
    again.initialize();
    ASSERT_GE(again.findByID(id), 0);
    EXPECT_EQ(again.p_EmprestimoAtu()->p_Emails(),
              (QStringList{"ana.lima@exemplo.com.br", "ana.trabalho@exemplo.com.br"}));
}
