/*
 * Builds the basic settings page and keeps it in BasicConfig.ini in the program folder. The fields
 * cover the background image, document folder, database file, server address, port, user,
 * password, role, connection type, SQL dialect and password system. The constructor builds and
 * wires the widgets, then IniRead fills them and sets the shared Folders() paths, creating the
 * folders as it goes. Stored passwords are fetched from the keyring only when readSecrets runs: on
 * the password field's first focus or click, or from Aceitar. IniWrite saves everything but
 * touches the keyring only after that read, and Aceitar also writes bdParam.ini with the password
 * enciphered.
 */
#include "BasicSettingsScreen.h"

#include "Ciphers.h"
#include "DockArea.h"
#include "Globals.h"
#include "Identity.h"
#include "LogFile.h"
#include "Questions.h"
#include "Routines.h"
#include "SecretSetting.h"
#include "ServerChooser.h"
#include "TextFile.h"
#include "WindowUtil.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

using quillo::AddLogEntry;
using quillo::AppTitle;
using quillo::CopyFilesWithWindow;
using quillo::CryptText;
using quillo::FixTrailingChar;
using quillo::Folders;
using quillo::FolderSet;
using quillo::ForceFolders;
using quillo::LogFileName;

namespace {
// Every key lives under this group, so "BGPath" is stored as "BasicConfig/BGPath".
const QString kSection = QStringLiteral("BasicConfig/");
// The database password shown when none is stored: a setting of this file, written back
// so that it can be changed there.
const QString kDefaultPassword = QStringLiteral("Tb4sLm9qe");

// Builds a full key, for example K("Porta") gives "BasicConfig/Porta".
QString K(const char* aKey) {
    return kSection + QLatin1String(aKey);
}

// Passes the folder to FixTrailingChar with '/' and false; every caller then appends its own
// suffix that starts with '/', such as "/bdParam.ini".
QString Trimmed(const QString& aFolder) {
    return FixTrailingChar(aFolder, u'/', false);
}

// A flat button with a pointing-hand cursor and the object name "link", used as a form row's label
// that opens a chooser when clicked.
QPushButton* Link(const QString& aText, QWidget* aParent) {
    auto* b = new QPushButton(aText, aParent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setObjectName(QStringLiteral("link"));
    return b;
}
}  // namespace

// The Avançado button shows only while a callable is set, so passing an empty function hides it
// again.
void TfrmBasicConfig::set_iAvancado(std::function<void()> a) {
    FAvancado = std::move(a);
    btnAvancado->setVisible(bool(FAvancado));
}

// Widgets are built and FIni is opened before IniRead, because IniRead fills those widgets. The
// page sits in a frameless, resizable scroll area so that a narrow panel can scroll it.
TfrmBasicConfig::TfrmBasicConfig(QWidget* aParent) : QWidget(aParent) {
    setObjectName(QStringLiteral("frmBasicConfig"));
    setWindowTitle(QStringLiteral("Configuração Básica"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(page);

    auto* available = new QGroupBox(QStringLiteral(" Disponíveis "), page);
    auto* form = new QFormLayout(available);
    // In the narrow left panel each field takes the whole width under its label, so paths show.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    lnkImagem = Link(QStringLiteral("Imagem de fundo"), available);
    lnkPasta = Link(QStringLiteral("Pasta de arquivos"), available);
    lnkBD = Link(QStringLiteral("Banco de dados"), available);
    lnkIP = Link(QStringLiteral("IP do Servidor"), available);
    edtBackground = new QLineEdit(available);
    edtDocumentFolder = new QLineEdit(available);
    edtDocumentFolder->setObjectName(QStringLiteral("edtDocumentFolder"));
    edtDocumentFolder->setReadOnly(true);
    edtBD = new QLineEdit(available);
    edtIP = new QLineEdit(available);
    cxTextEdPorta = new QLineEdit(available);
    cxTextEdUserName = new QLineEdit(available);
    cxTextEdSenha = new QLineEdit(available);
    cxTextEdSenha->setEchoMode(QLineEdit::Password);
    cxTextEdSenha->setPlaceholderText(QStringLiteral("guardada no chaveiro do sistema"));
    // Lets eventFilter fetch the stored passwords only when the user reaches this field, not when
    // the screen opens.
    cxTextEdSenha->installEventFilter(this);
    edtRole = new QLineEdit(available);
    edtSqlDialect = new QLineEdit(available);
    cbbTipoConexao = new QComboBox(available);
    cbbTipoConexao->addItems({QStringLiteral("Local"), QStringLiteral("TCPIP")});
    const QString portHint = QStringLiteral("Somente mude a porta se souber o que significa");
    for (QWidget* w :
         {static_cast<QWidget*>(cxTextEdPorta), static_cast<QWidget*>(cxTextEdUserName),
          static_cast<QWidget*>(cxTextEdSenha)})
        w->setToolTip(portHint);
    edtRole->setToolTip(QStringLiteral("Somente use se estiver configurado"));
    // Their labels are the buttons that choose them, which name no field.
    edtBackground->setAccessibleName(lnkImagem->text());
    edtDocumentFolder->setAccessibleName(lnkPasta->text());
    edtBD->setAccessibleName(lnkBD->text());
    edtIP->setAccessibleName(lnkIP->text());
    edtSqlDialect->setToolTip(QStringLiteral("Somente use se souber"));
    form->addRow(lnkImagem, edtBackground);
    form->addRow(lnkPasta, edtDocumentFolder);
    form->addRow(lnkBD, edtBD);
    form->addRow(lnkIP, edtIP);
    form->addRow(QStringLiteral("Porta"), cxTextEdPorta);
    form->addRow(QStringLiteral("Nome de usuário"), cxTextEdUserName);
    form->addRow(QStringLiteral("Senha de usuário"), cxTextEdSenha);
    form->addRow(QStringLiteral("Role"), edtRole);
    form->addRow(QStringLiteral("Tipo de conexão"), cbbTipoConexao);
    form->addRow(QStringLiteral("SQL Dialect"), edtSqlDialect);
    column->addWidget(available);

    auto* passwords = new QGroupBox(QStringLiteral("Sistema de Senha"), page);
    auto* radios = new QVBoxLayout(passwords);
    // The button ids are the TSSenha values, so checkedId and FSSenha convert directly into each
    // other.
    rgSistemaSenha = new QButtonGroup(this);
    rbBasico = new QRadioButton(QStringLiteral("Básico"), passwords);
    rbBD = new QRadioButton(QStringLiteral("Banco de dados"), passwords);
    rbNenhum = new QRadioButton(QStringLiteral("Nenhum"), passwords);
    rgSistemaSenha->addButton(rbBasico, ssBasic);
    rgSistemaSenha->addButton(rbBD, ssBD);
    rgSistemaSenha->addButton(rbNenhum, ssNone);
    for (QRadioButton* r : {rbBasico, rbBD, rbNenhum}) radios->addWidget(r);
    column->addWidget(passwords);

    auto* buttons = new QHBoxLayout;
    btnAceitar = new QPushButton(QStringLiteral("Aceitar"), page);
    btnAvancado = new QPushButton(QStringLiteral("Avançado..."), page);
    // Stays hidden until set_iAvancado receives a callable.
    btnAvancado->hide();
    btnTestar = new QPushButton(QStringLiteral("Testar conexão"), page);
    btnTestar->setEnabled(false);
    btnTestar->setToolTip(QStringLiteral("Não há banco de dados a testar nesta versão"));
    buttons->addWidget(btnAceitar);
    buttons->addWidget(btnAvancado);
    buttons->addWidget(btnTestar);
    column->addLayout(buttons);

    auto* info = new QGroupBox(QStringLiteral("Informações"), page);
    auto* infoLayout = new QVBoxLayout(info);
    // IncLog inserts at the start, so the newest message is at the top of this capped box.
    mmoInformacoes = new QPlainTextEdit(info);
    mmoInformacoes->setReadOnly(true);
    mmoInformacoes->setMaximumHeight(110);
    infoLayout->addWidget(mmoInformacoes);
    column->addWidget(info);
    column->addStretch(1);

    connect(btnAceitar, &QPushButton::clicked, this, &TfrmBasicConfig::Aceitar);
    connect(btnAvancado, &QPushButton::clicked, this, [this] {
        if (FAvancado) FAvancado();
    });
    connect(lnkPasta, &QPushButton::clicked, this, &TfrmBasicConfig::EscolherPasta);
    connect(lnkImagem, &QPushButton::clicked, this, &TfrmBasicConfig::EscolherImagem);
    connect(lnkBD, &QPushButton::clicked, this, &TfrmBasicConfig::EscolherBD);
    connect(lnkIP, &QPushButton::clicked, this, &TfrmBasicConfig::EscolherIP);
    // Only user clicks emit idClicked; setChecked in IniRead does not, which is why IniRead sets
    // FSSenha itself.
    connect(rgSistemaSenha, &QButtonGroup::idClicked, this,
            [this](int aId) { FSSenha = TSSenha(aId); });
    // FImagem follows typed text as well, so SetBackground and EscolherImagem use whatever the
    // field holds.
    connect(edtBackground, &QLineEdit::textChanged, this,
            [this](const QString& a) { FImagem = a; });
    // A path longer than its field can still be read whole.
    for (QLineEdit* path : {edtBackground, edtDocumentFolder, edtBD})
        connect(path, &QLineEdit::textChanged, path,
                [path](const QString& a) { path->setToolTip(a); });

    // The file name is kept so that log messages can name the file.
    FIniFileName = Folders().AppFolder + QStringLiteral("BasicConfig.ini");
    FIni = std::make_unique<QSettings>(FIniFileName, QSettings::IniFormat);
    IniRead();
}

// Saves the fields on every destruction, even without Aceitar, and swallows any exception so
// destruction never throws.
TfrmBasicConfig::~TfrmBasicConfig() {
    try {
        IniWrite();
    } catch (...) {
    }
}

// After IniRead, this is the data folder that DataFolderFor chose.
QString TfrmBasicConfig::iFolder() const {
    return edtDocumentFolder->text();
}

QString TfrmBasicConfig::defaultPassword() const {
    return FDefaultPassword;
}

// A stored SSenha outside ssBasic..ssNone becomes ssNone, and the matching radio button is checked
// if one exists.
void TfrmBasicConfig::IniRead() {
    FolderSet& f = Folders();
    QSettings& ini = *FIni;
    edtBackground->setText(ini.value(K("BGPath")).toString());
    FImagem = edtBackground->text();
    const QString stored = ini.value(K("DocPath")).toString();
    edtDocumentFolder->setText(stored);
    const int senha = ini.value(K("SSenha"), 2).toInt();
    FSSenha = (senha >= ssBasic && senha <= ssNone) ? TSSenha(senha) : ssNone;
    if (QAbstractButton* b = rgSistemaSenha->button(FSSenha)) b->setChecked(true);
    // Clamped to the two items: a stored 5 gives index 1 (TCPIP) and -3 gives 0 (Local).
    cbbTipoConexao->setCurrentIndex(qBound(0, ini.value(K("TipoConex"), 0).toInt(), 1));
    edtRole->setText(ini.value(K("Role")).toString());
    edtSqlDialect->setText(ini.value(K("SqlDialect"), QStringLiteral("3")).toString());
    edtBD->setText(ini.value(K("BD"), Trimmed(f.DataManagerFolder) + u'/').toString());
    edtIP->setText(ini.value(K("IP"), QStringLiteral("localhost")).toString());
    cxTextEdPorta->setText(ini.value(K("Porta"), QStringLiteral("3050")).toString());
    cxTextEdUserName->setText(ini.value(K("UserName"), QStringLiteral("SYSDBA")).toString());
    // The password stays the built-in default until readSecrets replaces it with the value from
    // the file.
    FDefaultPassword = kDefaultPassword;

    // The document folder of the managers of data, with its postal-code folder.
    if (edtDocumentFolder->text().isEmpty())
        edtDocumentFolder->setText(f.DocumentsFolder + QStringLiteral("/Tervia/Data Manager"));
    f.DataManagerFolder = edtDocumentFolder->text();
    ForceFolders(f.DataManagerFolder + QStringLiteral("/cep"));
    // The data folder: the program's own folder, or the one the user chose with "Pasta de
    // arquivos" in an earlier run (its files were copied there; going back to the default
    // would hide them).
    const QString data = quillo::DataFolderFor(f.DocumentsFolder, stored);
    edtDocumentFolder->setText(data);
    ForceFolders(data);
    f.DataFolder = data;
    f.FotosFolder = data + QStringLiteral("/Fotos");
    ForceFolders(f.FotosFolder);
    f.CepFolder = f.DataManagerFolder + QStringLiteral("/cep");
    // Records the folder as loaded, so Aceitar can tell when it changed and ask for a restart.
    FOlderFolder = edtDocumentFolder->text();
    SetBackground();
}

// Always hands the event on, so the field still takes focus and clicks. After the first successful
// read, readSecrets returns at once.
bool TfrmBasicConfig::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == cxTextEdSenha &&
        (aEvent->type() == QEvent::FocusIn || aEvent->type() == QEvent::MouseButtonPress))
        readSecrets();
    return QWidget::eventFilter(aWatched, aEvent);
}

// Returns true if the secrets were already read or are read now. On false, FSecretsRead stays
// false, so the next focus or Aceitar tries again.
bool TfrmBasicConfig::readSecrets() {
    if (FSecretsRead) return true;
    QSettings& ini = *FIni;
    // Both passwords live in the desktop keyring, or where none runs enciphered in this file.
    // Older files hold the default in the clear, and an administrator may still put it there.
    QString fallback = kDefaultPassword;
    // fallback starts as the built-in default, and SenhaPadrao is read in the Clear form into it.
    const quillo::SecretStatus first =
        quillo::ReadSecret(ini, K("SenhaPadrao"), fallback, quillo::SecretForm::Clear);
    QString password;
    const quillo::SecretStatus status = quillo::ReadSecret(ini, K("Senha"), password);
    // A locked keyring fails the read only when no password came back at all.
    if ((first.keyringLocked || status.keyringLocked) && password.isEmpty()) {
        IncLog(
            QStringLiteral("O chaveiro do sistema está trancado: destranque-o para ver e "
                           "gravar a senha do banco de dados."));
        return false;
    }
    FSecretsRead = true;
    FDefaultPassword = fallback;
    // A default an administrator put in the file in the clear does not stay there.
    if (!ini.value(K("SenhaPadrao")).toString().isEmpty()) {
        quillo::WriteSecret(ini, K("SenhaPadrao"), fallback, quillo::SecretForm::Clear);
        ini.sync();
    }
    // A damaged value in the file counts only when the keyring has none to give instead.
    if (status.damaged && password.isEmpty()) {
        IncLog(
            QStringLiteral("A senha do banco de dados guardada está danificada; usando a padrão."));
        AddLogEntry(QStringLiteral("Configuração básica"), {}, LogFileName,
                    QStringLiteral("Senha danificada em ") + FIniFileName);
    }
    // The value IniWrite compares the field with to decide whether the keyring must be written.
    FStoredPassword = password.isEmpty() ? defaultPassword() : password;
    // Typed before the screen was first shown: the typed one stays, to be saved.
    if (cxTextEdSenha->text().isEmpty()) cxTextEdSenha->setText(FStoredPassword);
    return true;
}

// Every plain field is written on each call. Passwords are written only under the condition below,
// and the shared data folder follows the field at the end.
void TfrmBasicConfig::IniWrite() {
    QSettings& ini = *FIni;
    ini.setValue(K("BGPath"), edtBackground->text());
    ini.setValue(K("DocPath"), edtDocumentFolder->text());
    // checkedId is -1 when no radio button is checked, and that case is stored as ssNone.
    ini.setValue(K("SSenha"),
                 rgSistemaSenha->checkedId() < 0 ? int(ssNone) : rgSistemaSenha->checkedId());
    ini.setValue(K("TipoConex"), cbbTipoConexao->currentIndex());
    ini.setValue(K("Role"), edtRole->text());
    ini.setValue(K("SqlDialect"), edtSqlDialect->text());
    ini.setValue(K("BD"), edtBD->text());
    ini.setValue(K("IP"), edtIP->text());
    ini.setValue(K("Porta"), cxTextEdPorta->text());
    ini.setValue(K("UserName"), cxTextEdUserName->text());
    // Passwords go to the keyring only when read and changed: a save at exit, or of the other
    // fields, does not wake it.
    if (FSecretsRead && cxTextEdSenha->text() != FStoredPassword) {
        const quillo::SecretStatus status =
            quillo::WriteSecret(ini, K("Senha"), cxTextEdSenha->text());
        quillo::WriteSecret(ini, K("SenhaPadrao"), defaultPassword(), quillo::SecretForm::Clear);
        FStoredPassword = cxTextEdSenha->text();
        // Warns once for each lifetime of this screen.
        if (!status.keyringRuns && !FKeyringWarned) {
            FKeyringWarned = true;
            IncLog(QStringLiteral(
                "Sem chaveiro do sistema: as senhas ficam cifradas em BasicConfig.ini, que só o "
                "seu usuário pode ler."));
        }
    }
    // A failed sync is only logged, and the caller is not told.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        AddLogEntry(QStringLiteral("Configuração básica"), {}, LogFileName,
                    QStringLiteral("Falha ao gravar ") + FIniFileName);
    Folders().DataFolder = edtDocumentFolder->text();
}

// Does nothing when the image path is empty or the file is missing. Otherwise it walks up to the
// first ancestor whose class name contains frmPrincipal and stops there, whether or not that
// ancestor has a DockPanelWorks area.
void TfrmBasicConfig::SetBackground() {
    if (FImagem.isEmpty() || !QFileInfo::exists(FImagem)) return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (!QString::fromLatin1(w->metaObject()->className())
                 .contains(QLatin1String("frmPrincipal")))
            continue;
        if (auto* area = w->findChild<TDockArea*>(QStringLiteral("DockPanelWorks")))
            area->setBackground(FImagem);
        return;
    }
}

// A newline follows the new text only when the box already held some. Logging "A" and then "B"
// gives "B\nA".
void TfrmBasicConfig::IncLog(const QString& aLog) {
    QTextCursor cursor(mmoInformacoes->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(aLog +
                      (mmoInformacoes->document()->isEmpty() ? QString() : QStringLiteral("\n")));
}

// Seven key=value lines. Protocol is the combo text, Local or TCPIP, and DriverID is fixed at FB.
QStringList TfrmBasicConfig::ParamBDLines() const {
    // The password goes enciphered: this file is not the place for a secret in the clear.
    return {QStringLiteral("Database=") + edtBD->text(),
            QStringLiteral("User_Name=") + cxTextEdUserName->text(),
            QStringLiteral("Password=") +
                CryptText(QStringLiteral("C"), cxTextEdSenha->text(), QString()),
            QStringLiteral("Protocol=") + cbbTipoConexao->currentText(),
            QStringLiteral("Port=") + cxTextEdPorta->text(),
            QStringLiteral("Server=") + edtIP->text(),
            QStringLiteral("DriverID=FB")};
}

// Writes the file only after RestrictToOwner succeeds, and returns true only when both steps
// succeed. When the restriction fails, error is still empty, so the generic message is logged.
bool TfrmBasicConfig::WriteParamBD(const QString& aPath, const QStringList& aParams) {
    QString error;
    const QString file = Trimmed(aPath) + QStringLiteral("/bdParam.ini");
    // It holds the database password: for the owner's eyes only.
    if (quillo::RestrictToOwner(file) && quillo::WriteTextLines(file, aParams, &error)) return true;
    if (error.isEmpty())
        error = QStringLiteral("não foi possível restringir o arquivo ao seu dono");
    IncLog(QStringLiteral("Não foi possível gravar ") + QDir::toNativeSeparators(file) +
           QStringLiteral(": ") + error);
    return false;
}

// readSecrets runs first so that IniWrite can compare and store the password. With a locked
// keyring the INI is still saved, but bdParam.ini is not written.
void TfrmBasicConfig::Aceitar() {
    // Without the password it holds, the database's parameters are not written at all.
    const bool secrets = readSecrets();
    IniWrite();
    if (secrets) WriteParamBD(Folders().AppFolder, ParamBDLines());
    SetBackground();
    if (edtDocumentFolder->text() != FOlderFolder)
        Questions::Inform(
            this, AppTitle,
            QStringLiteral("É necessário reiniciar a aplicação para as alterações terem efeito."));
}

// A cancelled chooser changes nothing. Choosing "/mnt/d" makes the target "/mnt/d/Tervia/Data
// Manager", with Fotos and cep under it. The field and Folders() take the new paths before the
// folders are created, and keep them if creation stops early.
void TfrmBasicConfig::EscolherPasta() {
    const QString old = edtDocumentFolder->text();
    const QString chosen =
        Questions::ChooseFolder(this, QStringLiteral("Pasta de arquivos"), QDir::rootPath());
    if (chosen.isEmpty()) return;
    const QString target = Trimmed(chosen) + QStringLiteral("/Tervia/Data Manager");
    FolderSet& f = Folders();
    edtDocumentFolder->setText(target);
    f.DataFolder = target;
    f.FotosFolder = target + QStringLiteral("/Fotos");
    f.CepFolder = target + QStringLiteral("/cep");
    for (const QString& folder : {target, f.FotosFolder, f.CepFolder})
        if (!ForceFolders(folder)) {
            IncLog(QStringLiteral("Não foi possível criar a pasta ") +
                   QDir::toNativeSeparators(folder));
            return;
        }
    // Copies the old folder's top-level files, then only its subfolders named fotos or cep, in any
    // case, into the new Fotos and cep folders. Lines that start with "Erro" are logged, and the
    // count is every line returned.
    QStringList copied = CopyFilesWithWindow(old, target, QStringLiteral("*.*"), this);
    const QDir from(old);
    for (const QString& sub : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (sub.compare(QLatin1String("fotos"), Qt::CaseInsensitive) == 0)
            copied +=
                CopyFilesWithWindow(from.filePath(sub), f.FotosFolder, QStringLiteral("*.*"), this);
        else if (sub.compare(QLatin1String("cep"), Qt::CaseInsensitive) == 0)
            copied +=
                CopyFilesWithWindow(from.filePath(sub), f.CepFolder, QStringLiteral("*.*"), this);
    }
    for (const QString& line : copied)
        if (line.startsWith(QLatin1String("Erro"))) IncLog(line);
    IncLog(QStringLiteral("%1 arquivo(s) copiado(s) para %2")
               .arg(copied.size())
               .arg(QDir::toNativeSeparators(target)));
}

// Starts in the folder of the current image. The new text reaches FImagem through textChanged, and
// the background changes on Aceitar.
void TfrmBasicConfig::EscolherImagem() {
    const QString file =
        Questions::ChooseFile(this, QStringLiteral("Imagem de fundo"), QFileInfo(FImagem).path(),
                              QStringLiteral("JPG Images (*.jpg *.jpeg)"));
    if (!file.isEmpty()) edtBackground->setText(file);
}

void TfrmBasicConfig::EscolherBD() {
    const QString file = Questions::ChooseFile(this, QStringLiteral("Banco de dados"),
                                               QFileInfo(edtBD->text()).path(),
                                               QStringLiteral("Todos os arquivos (*)"));
    if (!file.isEmpty()) edtBD->setText(file);
}

// Must come before the first EscolherIP, because the chooser is built once with these values.
void TfrmBasicConfig::set_iNetSource(quillo::TNetSource aSource, const QString& aWorkgroup) {
    FNetSource = std::move(aSource);
    FWorkgroup = aWorkgroup;
}

// A dialog that returns false leaves the address as it was, and an empty choice becomes localhost.
void TfrmBasicConfig::EscolherIP() {
    // Made once: the choice and the view stay for the next opening.
    if (!FChooser) FChooser = new TfrmMyIPs(this, FNetSource, FWorkgroup);
    if (!FChooser->ShowModal()) return;
    edtIP->setText(FChooser->p_IP().isEmpty() ? QStringLiteral("localhost") : FChooser->p_IP());
}

// The base constructor has already run IniRead, so these lines override the stored password system
// with Básico.
TfrmBasicConfigA::TfrmBasicConfigA(QWidget* aParent) : TfrmBasicConfig(aParent) {
    rbBasico->setChecked(true);
    set_iSSenha(ssBasic);
}
