/*
 * Builds and runs the messages screen. The constructor builds a tab widget with the messages page,
 * the settings page and a third page, then loads the settings and hooks the register's mail event,
 * then fills the pick lists and the grid. The order matters: the settings need the checkboxes, and
 * the grid needs the settings. FSettings always mirrors the four checkboxes and decides saving,
 * listing and mailing. The grid's title column is the key the actions use to find a message in the
 * register. RegistrarRecado turns the form into a register entry, mails it if automatic e-mail is
 * on, saves the register and rebuilds the grid.
 */
#include "MessagesScreen.h"

#include "Clock.h"
#include "LocaleText.h"
#include "Messages.h"
#include "People.h"
#include "Questions.h"
#include "SmtpSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Separates a registered person's name from their nickname in a stored party, as written by
// RegistrarRecado.
const QChar kTab = u'\t';
// Must match the header labels of grdRecados; titleOfRow reads column cTitulo (3).
enum Column { cData, cPQuem, cDeQuem, cTitulo, cPrioridade, cLido };

// A party as the grid shows it: a registered person's name and nickname without the tab.
QString partyText(const QString& aStored) {
    // Works on a copy, since replace changes the string in place: "Ana\tAninha" becomes "Ana -
    // Aninha"; free-text parties without a tab pass through unchanged.
    return QString(aStored).replace(kTab, QStringLiteral(" - "));
}
}  // namespace

TfrmLeituraRecado::TfrmLeituraRecado(const QString& aTitle, const QStringList& aText,
                                     QWidget* aParent)
    : QDialog(aParent) {
    setObjectName(QStringLiteral("frmLeituraRecado"));
    setWindowTitle(QStringLiteral("Leitura de recados - ") + aTitle);
    // The dialog deletes itself once closed, so the pointer Ler returns is dangling after the
    // finished signal.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    // Reverses the split on '\n' that RegistrarRecado stores, so each list entry is one line.
    mmoRecado = new QPlainTextEdit(aText.join(u'\n'), this);
    mmoRecado->setReadOnly(true);
    mmoRecado->setAccessibleName(QStringLiteral("Recado"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    column->addWidget(mmoRecado, 1);
    column->addWidget(btnFechar, 0, Qt::AlignRight);
    // accept() emits finished, which Ler uses to mark the message read and relist.
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::accept);
    resize(480, 320);
}

// One shared instance serves as the title field's initial text and as the sentinel that
// eventFilter and RegistrarRecado compare against.
const QString& TfrmBonus::TitlePlaceholder() {
    static const QString text = QStringLiteral("Titulo do recado");
    return text;
}

TfrmBonus::TfrmBonus(TRecadoManager& aRecados, TPessFile& aPessoas, TCtrlDataMan& aCalendar,
                     TSMTPConfig* aSmtp, const QString& aSettingsFolder, const QString& aDataFolder,
                     QWidget* aParent)
    : TformBasic(aParent),
      FRecados(aRecados),
      FPessoas(aPessoas),
      FCalendar(aCalendar),
      FSmtp(aSmtp),
      FSettingsFile(aSettingsFolder + QStringLiteral("/Recado.ini")),
      FDataFolder(aDataFolder) {
    setObjectName(QStringLiteral("frmBonus"));
    setWindowTitle(QStringLiteral("Bonus"));
    setTitleText(QStringLiteral("Tervia System BR - Recados"));
    pgcBonus = new QTabWidget(body());
    bodyLayout()->addWidget(pgcBonus, 1);
    buildRecadosPage();
    buildSettingsPage();
    buildMiniPage();
    // setChecked fires toggled only on a real change, which is why readSettings copies FSettings
    // itself afterwards.
    readSettings();
    // The register calls this when it mails a message, as RecadoSendMail does during registration.
    FRecados.set_p_OnSendMail([this](const QString& aTitle) { SendRecadoMail(aTitle); });
    // FSmtp is a QPointer, so it becomes null if the SMTP object is destroyed, and SendRecadoMail
    // then returns early.
    if (FSmtp) connect(FSmtp, &TSMTPConfig::mailSent, this, &TfrmBonus::mailSent);
    FillPessoas();
    FillGrid();
}

TfrmBonus::~TfrmBonus() {
    // Clears the callback so the register, held by reference, stops calling into this window after
    // it is destroyed.
    FRecados.set_p_OnSendMail({});
    writeSettings();
}

void TfrmBonus::buildRecadosPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // The placeholder is real text, not a Qt placeholder, so eventFilter clears and restores it.
    edtTitulo = new QLineEdit(TitlePlaceholder());
    edtTitulo->setAccessibleName(QStringLiteral("Titulo do recado"));
    edtTitulo->installEventFilter(this);
    mmoRecado = new QPlainTextEdit;
    mmoRecado->setAccessibleName(QStringLiteral("Recado"));
    cbbPrioridade = new QComboBox;
    cbbPrioridade->addItems({QStringLiteral("Normal"), QStringLiteral("Baixa"),
                             QStringLiteral("Media"), QStringLiteral("Alta"),
                             QStringLiteral("Urgente")});
    form->addRow(QStringLiteral("Titulo"), edtTitulo);
    form->addRow(QStringLiteral("Recado"), mmoRecado);
    form->addRow(QStringLiteral("Prioridade"), cbbPrioridade);
    column->addLayout(form);

    pgcPartes = new QTabWidget;
    auto* cadastro = new QWidget;
    auto* fc = new QFormLayout(cadastro);
    cbbPQuemCad = new QComboBox;
    cbbDeQuemCad = new QComboBox;
    fc->addRow(QStringLiteral("Para quem é o recado (Cadastrado)"), cbbPQuemCad);
    fc->addRow(QStringLiteral("De quem é o recado (Cadastrado)"), cbbDeQuemCad);
    pgcPartes->addTab(cadastro, QStringLiteral("Do Cadastro"));
    auto* simples = new QWidget;
    auto* fs = new QFormLayout(simples);
    edtPQuem = new QLineEdit;
    edtDeQuem = new QLineEdit;
    fs->addRow(QStringLiteral("Para quem é o recado (Não cadastrado)"), edtPQuem);
    fs->addRow(QStringLiteral("De quem é o recado (Não cadastrado)"), edtDeQuem);
    pgcPartes->addTab(simples, QStringLiteral("Simples"));
    auto* misto = new QWidget;
    auto* fm = new QFormLayout(misto);
    cbbPQuemMisto = new QComboBox;
    edtDeQuemMisto = new QLineEdit;
    fm->addRow(QStringLiteral("Para quem é o recado (Cadastrado)"), cbbPQuemMisto);
    fm->addRow(QStringLiteral("De quem é o recado (Não cadastrado)"), edtDeQuemMisto);
    pgcPartes->addTab(misto, QStringLiteral("Misto"));
    column->addWidget(pgcPartes);

    auto* row = new QHBoxLayout;
    btnRegistrar = new QPushButton(QStringLiteral("Registrar recado"));
    pbRegistro = new QProgressBar;
    pbRegistro->setRange(0, 100);
    pbRegistro->setValue(0);
    pbRegistro->setAccessibleName(QStringLiteral("Progresso do registro"));
    row->addWidget(btnRegistrar);
    row->addWidget(pbRegistro, 1);
    column->addLayout(row);

    grdRecados = new QTableWidget(0, 6);
    grdRecados->setAccessibleName(QStringLiteral("Recados"));
    grdRecados->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Para quem"),
                                           QStringLiteral("De quem"), QStringLiteral("Titulo"),
                                           QStringLiteral("Prioridade"), QStringLiteral("Lido")});
    grdRecados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRecados->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row-only single selection keeps currentRow equal to the row the menu actions work on.
    grdRecados->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRecados->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdRecados->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(grdRecados, 1);
    popRecados = new QMenu(this);
    actExcluir = popRecados->addAction(QStringLiteral("Excluir"));
    actMarcarLido = popRecados->addAction(QStringLiteral("Marcar como lido"));
    actRemoverLidos = popRecados->addAction(QStringLiteral("Remover lidos"));
    pgcBonus->addTab(page, QStringLiteral("Anotações"));

    connect(btnRegistrar, &QPushButton::clicked, this, &TfrmBonus::RegistrarRecado);
    connect(grdRecados, &QTableWidget::cellDoubleClicked, this, [this](int aRow) { Ler(aRow); });
    connect(grdRecados, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popRecados->popup(grdRecados->viewport()->mapToGlobal(p)); });
    connect(actExcluir, &QAction::triggered, this, &TfrmBonus::Excluir);
    connect(actMarcarLido, &QAction::triggered, this, &TfrmBonus::MarcarComoLido);
    connect(actRemoverLidos, &QAction::triggered, this, &TfrmBonus::RemoverLidos);
}

void TfrmBonus::buildSettingsPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    chkLidosSave = new QCheckBox(QStringLiteral("Salvar recados lidos"));
    chkHistoryUse = new QCheckBox(QStringLiteral("Usar arquivo de histórico"));
    chkHistoryUse->setToolTip(
        QStringLiteral("Recados excluídos ou removidos ficam em \"Recado Historico.Recado\""));
    chkLidosSempre = new QCheckBox(QStringLiteral("Mostrar sempre Recados Lidos"));
    chkEmailAuto = new QCheckBox(QStringLiteral("Mandar email automaticamente"));
    for (QCheckBox* c : {chkLidosSave, chkHistoryUse, chkLidosSempre, chkEmailAuto}) {
        column->addWidget(c);
        // Rebuilds all four fields on any toggle, in the order of Settings' fields, so FSettings
        // never drifts from the boxes.
        connect(c, &QCheckBox::toggled, this, [this] {
            FSettings = {chkLidosSave->isChecked(), chkHistoryUse->isChecked(),
                         chkLidosSempre->isChecked(), chkEmailAuto->isChecked()};
        });
    }
    // Connected after the lambda above, so the slots run in that order and FillGrid already sees
    // the new LidosSempre.
    connect(chkLidosSempre, &QCheckBox::toggled, this, &TfrmBonus::FillGrid);
    column->addStretch(1);
    pgcBonus->addTab(page, QStringLiteral("Configurações"));
}

void TfrmBonus::readSettings() {
    QSettings ini(FSettingsFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Recado"));
    // Missing keys fall back to the Settings defaults: save read messages, no history, hide read
    // ones, mail automatically.
    const Settings d;
    chkLidosSave->setChecked(ini.value(QStringLiteral("LidosSavfe"), d.LidosSavfe).toBool());
    chkHistoryUse->setChecked(ini.value(QStringLiteral("HistoryUse"), d.HistoryUse).toBool());
    chkLidosSempre->setChecked(ini.value(QStringLiteral("LidosSempre"), d.LidosSempre).toBool());
    chkEmailAuto->setChecked(ini.value(QStringLiteral("EmailAuto"), d.EmailAuto).toBool());
    // Needed when a box keeps its state and no toggled signal runs to update FSettings.
    FSettings = {chkLidosSave->isChecked(), chkHistoryUse->isChecked(), chkLidosSempre->isChecked(),
                 chkEmailAuto->isChecked()};
}

void TfrmBonus::writeSettings() const {
    // Runs from the destructor, so changes made while the screen is open reach the file only on
    // closing.
    QSettings ini(FSettingsFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Recado"));
    ini.setValue(QStringLiteral("LidosSavfe"), FSettings.LidosSavfe);
    ini.setValue(QStringLiteral("HistoryUse"), FSettings.HistoryUse);
    ini.setValue(QStringLiteral("LidosSempre"), FSettings.LidosSempre);
    ini.setValue(QStringLiteral("EmailAuto"), FSettings.EmailAuto);
}

// The title field shows the placeholder as its text while empty: cleared on entry, put back
// on exit when left empty.
bool TfrmBonus::eventFilter(QObject* aObject, QEvent* aEvent) {
    if (aObject == edtTitulo) {
        // Clears only the exact placeholder text, so a typed title survives focus changes.
        if (aEvent->type() == QEvent::FocusIn && edtTitulo->text() == TitlePlaceholder())
            edtTitulo->clear();
        else if (aEvent->type() == QEvent::FocusOut && edtTitulo->text().isEmpty())
            edtTitulo->setText(TitlePlaceholder());
    }
    // The base result is returned, so the focus event still reaches the line edit.
    return TformBasic::eventFilter(aObject, aEvent);
}

void TfrmBonus::FillPessoas() {
    // Each combo gets the people again from scratch; deleted people are left out, and the item
    // data {Nome, Apelido} is what the registered lambda reads back.
    for (QComboBox* c : {cbbPQuemCad, cbbDeQuemCad, cbbPQuemMisto}) {
        c->clear();
        for (const auto& p : FPessoas.pessoas()) {
            if (p->p_Deleted()) continue;
            c->addItem(p->p_Apelido() + QStringLiteral(" - ") + p->p_Nome(),
                       QStringList{p->p_Nome(), p->p_Apelido()});
        }
    }
}

void TfrmBonus::resetForm() {
    edtTitulo->setText(TitlePlaceholder());
    mmoRecado->clear();
    edtPQuem->clear();
    edtDeQuem->clear();
    edtDeQuemMisto->clear();
    cbbPrioridade->setCurrentIndex(0);
}

void TfrmBonus::RegistrarRecado() {
    const QString title = edtTitulo->text().trimmed();
    // A title left as the placeholder counts as empty.
    if (title.isEmpty() || title == TitlePlaceholder()) {
        Questions::Inform(this, windowTitle(), QStringLiteral("O Título do recado é obrigatório"));
        return;
    }
    // A registered party: its name, a tab and its nickname, and its e-mail.
    struct Party {
        // "None" marks a party without an address; SendRecadoMail skips such messages.
        QString text, email = QStringLiteral("None");
        bool ok = true;
    };
    const auto registered = [this](QComboBox* aBox) {
        Party p;
        const QStringList id = aBox->currentData().toStringList();
        // An empty combo yields no data, so the list is empty and the party fails; pessFind also
        // makes the found person current for p_Pessoa below.
        if (id.size() != 2 || FPessoas.pessFind(id[0], id[1]) < 0) {
            p.ok = false;
            return p;
        }
        p.text = id[0] + kTab + id[1];
        const QString mail = FPessoas.p_Pessoa()->p_Email().trimmed();
        // A person whose stored address is blank or "None" keeps the "None" default.
        if (!mail.isEmpty() && mail != QLatin1String("None")) p.email = mail;
        return p;
    };
    Party para, de;
    TRecadoTipoIns tipo = riNone;
    // Tabs 0 and 1 are "Do Cadastro" and "Simples"; any other index is "Misto".
    switch (pgcPartes->currentIndex()) {
        case 0:
            tipo = riCadastro;
            para = registered(cbbPQuemCad);
            de = registered(cbbDeQuemCad);
            break;
        case 1:
            // Free-text parties are never rejected, even when empty, and their e-mail stays
            // "None", so no mail goes out.
            tipo = riSimples;
            para.text = edtPQuem->text().trimmed();
            de.text = edtDeQuem->text().trimmed();
            break;
        default:
            tipo = riMisto;
            para = registered(cbbPQuemMisto);
            de.text = edtDeQuemMisto->text().trimmed();
            break;
    }
    if (!para.ok || !de.ok) {
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("Escolha no cadastro para quem e de quem é o recado"));
        return;
    }
    // Another message of this title would be lost without a word.
    if (FRecados.RecadoFind(title) >= 0 && !FRecados.p_RecadoAtu()->p_Deleted() &&
        !Questions::AskYesNo(
            this, windowTitle(),
            QStringLiteral("Já existe um recado com o título \"%1\". Substituí-lo?").arg(title)))
        return;
    pbRegistro->setValue(0);
    FRecados.RecadoIns(title);
    // The code takes the current record after RecadoIns as the one it fills in.
    TRecado& r = *FRecados.p_RecadoAtu();
    r.set_p_Title(title);
    r.set_p_PQuem(para.text);
    r.set_p_email(para.email);
    r.set_p_DeQuem(de.text);
    r.set_p_DoCadastro(tipo);
    // An empty editor still gives a one-element list holding an empty string.
    r.p_Recado() = mmoRecado->toPlainText().split(u'\n');
    const QDateTime now = quillo::Now();
    r.set_p_DataCad(quillo::ShortDateText(now.date()));
    r.set_p_HoraCad(quillo::LongTimeText(now.time()));
    r.Lido(false);
    r.Delete(false);
    r.set_p_priority(cbbPrioridade->currentText());
    FRecados.RecadoUpdate();
    pbRegistro->setValue(40);
    // The mail starts asynchronously through SendRecadoMail, so the progress bar moves on without
    // waiting for the result.
    if (FSettings.EmailAuto) FRecados.RecadoSendMail(title);
    pbRegistro->setValue(70);
    // Saves with the same read-message flag as saveAndList, so both paths store the register
    // alike.
    FRecados.Save(FSettings.LidosSavfe);
    pbRegistro->setValue(80);
    FillGrid();
    // Only text fields and priority are reset; the chosen people and the parties tab stay for the
    // next message.
    resetForm();
    pbRegistro->setValue(100);
}

void TfrmBonus::FillGrid() {
    grdRecados->setRowCount(0);
    for (const auto& r : FRecados.recados()) {
        // Deleted messages are never listed; read ones only when "Mostrar sempre Recados Lidos" is
        // on.
        if (r->p_Deleted() || (r->p_Lido() && !FSettings.LidosSempre)) continue;
        const int row = grdRecados->rowCount();
        grdRecados->insertRow(row);
        const QStringList cells{
            r->p_DataCad(),           partyText(r->p_PQuem()),
            partyText(r->p_DeQuem()), r->p_Title(),
            r->p_priority(),          r->p_Lido() ? QStringLiteral("Sim") : QStringLiteral("Não")};
        for (int c = 0; c < cells.size(); ++c)
            grdRecados->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

QString TfrmBonus::titleOfRow(int aRow) const {
    // No current row (-1) or an empty grid gives a null item, and the actions treat the empty
    // title as nothing to do.
    const QTableWidgetItem* item = grdRecados->item(aRow, cTitulo);
    return item ? item->text() : QString();
}

void TfrmBonus::activity(const QString& aLine) {
    // The activity sink is optional; without one, log lines are dropped.
    if (FActivity) FActivity(aLine);
}
