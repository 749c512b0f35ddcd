/*
 * Builds a settings window with an app tab and a rest-screen tab. The reminder widgets mirror the
 * program-wide quillo::Reminders(). showReminderSettings() fills them behind the FFillingReminders
 * guard, and each user edit writes them back, saves the ini file and emits
 * reminderSettingsChanged. inicializar() must run first: it creates the ini manager that IniRead()
 * loads from and IniWrite() saves to, and IniWrite() does nothing without it. The camera list and
 * quillo::CameraChoice() follow each other in both directions, and a checkbox installs or removes
 * the background reminder timer.
 */
#include "AppSettingsScreen.h"

#include "Document.h"
#include "FrameSource.h"
#include "IdleTime.h"
#include "LocaleText.h"
#include "LogFile.h"
#include "ReminderSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

using quillo::AddLogEntry;
using quillo::LogFileName;

namespace {
// kDescanso goes first in every ReadKey and WriteKey call here. kNone is the header for the rest
// screen's general keys.
const QString kDescanso = QStringLiteral("Descanso");
const QString kNone = QStringLiteral("None");
// The stored rest screen is the item's text, mapped back to a row with indexOf, so renaming an
// item leaves older stored values matching no row.
const QStringList& RestScreens() {
    static const QStringList items{QStringLiteral("Nenhum"), QStringLiteral("Matrix"),
                                   QStringLiteral("Slide show"), QStringLiteral("Video"),
                                   QStringLiteral("Music")};
    return items;
}
// Shows seconds, unlike the quiet-hours editors, which show only hours and minutes.
QTimeEdit* TimeEdit(QWidget* aParent, QTime aDefault) {
    auto* t = new QTimeEdit(aDefault, aParent);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}
}  // namespace

TfrmAppConfig::TfrmAppConfig(std::function<QStringList()> aCameras, QWidget* aParent)
    : TformBasic(aParent), FCameras(std::move(aCameras)) {
    setObjectName(QStringLiteral("frmAppConfig"));
    setWindowTitle(QStringLiteral("App config"));
    setTitleText(QStringLiteral("Tervia System Br - Configuração do aplicativo"));
    set_p_BasicFrmStatus(aOK);

    pgcMain = new QTabWidget(body());
    bodyLayout()->addWidget(pgcMain);

    // "APP"
    pgcApp = new QTabWidget(pgcMain);
    pgcMain->addTab(pgcApp, QStringLiteral("APP"));
    auto* geral = new QWidget(pgcApp);
    auto* geralForm = new QFormLayout(geral);
    chkCriptografia = new QCheckBox(QStringLiteral("Usar criptografia nos aruqivos"), geral);
    btnCriptografar = new QPushButton(QStringLiteral("Criptografar agora"), geral);
    btnCriptografar->setEnabled(false);
    spnMaxHora = new QSpinBox(geral);
    spnMaxDia = new QSpinBox(geral);
    // Read-only with no arrows: the limits change only through the ini file or setMailLimits().
    // Values are clamped to 0..1000000.
    for (QSpinBox* s : {spnMaxHora, spnMaxDia}) {
        s->setRange(0, 1000000);
        s->setReadOnly(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    spnMaxHora->setValue(1);
    spnMaxDia->setValue(6);
    geralForm->addRow(chkCriptografia);
    geralForm->addRow(btnCriptografar);
    geralForm->addRow(QStringLiteral("Máximo de email/hora"), spnMaxHora);
    geralForm->addRow(QStringLiteral("Máximo de emial/dia"), spnMaxDia);
    // The item index is the number of courtesy days: 0 means none, 1 means one day, 2 means two.
    // Both directions use the index as that number, so the items must stay in this order.
    cbbLembrarAntes = new QComboBox(geral);
    cbbLembrarAntes->addItems({QStringLiteral("Não lembrar"), QStringLiteral("1 dia antes"),
                               QStringLiteral("2 dias antes")});
    geralForm->addRow(QStringLiteral("Lembrar antes do vencimento (novos empréstimos)"),
                      cbbLembrarAntes);
    chkResumo =
        new QCheckBox(QStringLiteral("Um só e-mail por pessoa com todos os lembretes"), geral);
    geralForm->addRow(chkResumo);
    auto* quiet = new QHBoxLayout;
    chkNaoEnviar = new QCheckBox(QStringLiteral("Não enviar entre"), geral);
    tmeNaoEnviarDe = new QTimeEdit(geral);
    tmeNaoEnviarAte = new QTimeEdit(geral);
    tmeNaoEnviarDe->setAccessibleName(QStringLiteral("Não enviar a partir de"));
    tmeNaoEnviarAte->setAccessibleName(QStringLiteral("Não enviar até"));
    auto* e = new QLabel(QStringLiteral("e"), geral);
    for (QTimeEdit* t : {tmeNaoEnviarDe, tmeNaoEnviarAte})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    quiet->addWidget(chkNaoEnviar);
    quiet->addWidget(tmeNaoEnviarDe);
    quiet->addWidget(e);
    quiet->addWidget(tmeNaoEnviarAte);
    quiet->addStretch();
    geralForm->addRow(quiet);
    // Runs before the change handlers are connected further down, and it also sets the guard, so
    // filling saves nothing.
    showReminderSettings();
    // quillo-remind on the user's systemd timer, every 15 minutes.
    chkLembretesFechado =
        new QCheckBox(QStringLiteral("Enviar lembretes mesmo com o programa fechado"), geral);
    lblLembretes = new QLabel(geral);
    lblLembretes->setWordWrap(true);
    geralForm->addRow(chkLembretesFechado);
    geralForm->addRow(lblLembretes);
    pgcApp->addTab(geral, QStringLiteral("Geral"));
    auto* mensagens = new QWidget(pgcApp);
    auto* mensagensLayout = new QVBoxLayout(mensagens);
    mmoMensagens = new QPlainTextEdit(mensagens);
    mmoMensagens->setAccessibleName(QStringLiteral("Mensagens"));
    btnCarregar = new QPushButton(QStringLiteral("Carregar arquivo"), mensagens);
    btnCarregar->setEnabled(false);
    mensagensLayout->addWidget(mmoMensagens);
    mensagensLayout->addWidget(btnCarregar, 0, Qt::AlignLeft);
    pgcApp->addTab(mensagens, QStringLiteral("Mensagens"));
    lstCameras = new QListWidget(pgcApp);
    lstCameras->setAccessibleName(QStringLiteral("Câmeras"));
    pgcApp->addTab(lstCameras, QStringLiteral("Configuração de câmera"));

    // "Tela de descanso"
    auto* descanso = new QWidget(pgcMain);
    auto* descansoLayout = new QHBoxLayout(descanso);
    auto* left = new QFormLayout;
    // Defaults for a first run: activation after 15 minutes, screen cleanup every 15 s, message
    // check every 5 minutes.
    tmeAtivacao = TimeEdit(descanso, QTime(0, 15, 0));
    lstDescanso = new QListWidget(descanso);
    lstDescanso->setAccessibleName(QStringLiteral("Tela de descanso"));
    lstDescanso->addItems(RestScreens());
    chkAtivo = new QCheckBox(QStringLiteral("Ativo"), descanso);
    lblOcioso = new QLabel(quillo::IdleTimeText(), descanso);
    lblOcioso->setObjectName(QStringLiteral("lblOcioso"));
    left->addRow(QStringLiteral("Tempo para ativação"), tmeAtivacao);
    left->addRow(lstDescanso);
    left->addRow(chkAtivo);
    left->addRow(QStringLiteral("Tempo ocioso"), lblOcioso);
    descansoLayout->addLayout(left);
    pgcDescanso = new QTabWidget(descanso);
    auto* matrix = new QWidget(pgcDescanso);
    auto* matrixForm = new QFormLayout(matrix);
    tmeLimpeza = TimeEdit(matrix, QTime(0, 0, 15));
    tmeMensagem = TimeEdit(matrix, QTime(0, 5, 0));
    trkTransparencia = new QSlider(Qt::Horizontal, matrix);
    // The default of 125 matches IniRead's default for TransparenciaJanela.
    trkTransparencia->setRange(125, 255);
    trkTransparencia->setValue(125);
    matrixForm->addRow(QStringLiteral("Tempo para limpesa da tela"), tmeLimpeza);
    matrixForm->addRow(QStringLiteral("Tempo para verificar mensagens"), tmeMensagem);
    matrixForm->addRow(QStringLiteral("Transparência da janela"), trkTransparencia);
    pgcDescanso->addTab(matrix, QStringLiteral("Matrix"));
    descansoLayout->addWidget(pgcDescanso, 1);
    pgcMain->addTab(descanso, QStringLiteral("Tela de descanso"));

    if (FCameras) lstCameras->addItems(FCameras());
    // The placeholder has no flags, so it cannot be selected. The camera code below tells real
    // entries apart by flags != NoItemFlags.
    if (lstCameras->count() == 0) {
        auto* none = new QListWidgetItem(QStringLiteral("Nenhuma câmera encontrada"), lstCameras);
        none->setFlags(Qt::NoItemFlags);
    }
    pgcMain->setCurrentIndex(0);
    pgcDescanso->setCurrentIndex(0);
    lstDescanso->setCurrentRow(0);
    move(87, 47);

    // The camera index is the program's: the capture window chooses too.
    connect(lstCameras, &QListWidget::currentRowChanged, this, [this](int aRow) {
        FCameraIndex = aRow;
        quillo::CameraChoice().setIndex(aRow);
    });
    connect(&quillo::CameraChoice(), &quillo::TCameraChoice::indexChanged, this, [this](int aRow) {
        if (aRow >= 0 && aRow < lstCameras->count() &&
            lstCameras->item(aRow)->flags() != Qt::NoItemFlags)
            lstCameras->setCurrentRow(aRow);
    });
    connect(chkAtivo, &QCheckBox::toggled, this, [this](bool a) { FMatrixAtivo = a; });
    connect(chkCriptografia, &QCheckBox::toggled, this, [this](bool a) { FEncrypt = a; });
    // The idle time the rest screen waits for, from the desktop where it tells it.
    tmrOcioso.setInterval(1000);
    // Ticks every second, but the label is read only while it is visible.
    connect(&tmrOcioso, &QTimer::timeout, this, [this] {
        if (lblOcioso->isVisible()) lblOcioso->setText(quillo::IdleTimeText());
    });
    tmrOcioso.start();
    connect(cbbLembrarAntes, &QComboBox::currentIndexChanged, this,
            &TfrmAppConfig::reminderSettingsEdited);
    for (QCheckBox* c : {chkResumo, chkNaoEnviar})
        connect(c, &QCheckBox::toggled, this, &TfrmAppConfig::reminderSettingsEdited);
    for (QTimeEdit* t : {tmeNaoEnviarDe, tmeNaoEnviarAte})
        connect(t, &QTimeEdit::timeChanged, this, &TfrmAppConfig::reminderSettingsEdited);
    // IniRead and SetReminderTimer change this box with its signals blocked, so only the user's
    // click installs or removes the timer.
    connect(chkLembretesFechado, &QCheckBox::toggled, this, &TfrmAppConfig::SetReminderTimer);
}

void TfrmAppConfig::showReminderSettings() {
    const quillo::TReminderSettings& r = quillo::Reminders();
    FFillingReminders = true;
    cbbLembrarAntes->setCurrentIndex(r.courtesyDays);
    chkResumo->setChecked(r.digest);
    chkNaoEnviar->setChecked(r.quiet.on);
    tmeNaoEnviarDe->setTime(r.quiet.from);
    tmeNaoEnviarAte->setTime(r.quiet.to);
    FFillingReminders = false;
}

// A combo with no selection gives index -1, which is stored as 0 days. IniWrite saves every
// setting, not only the reminder ones.
void TfrmAppConfig::reminderSettingsEdited() {
    if (FFillingReminders) return;
    quillo::TReminderSettings& r = quillo::Reminders();
    r.courtesyDays = std::max(0, cbbLembrarAntes->currentIndex());
    r.digest = chkResumo->isChecked();
    r.quiet = {chkNaoEnviar->isChecked(), tmeNaoEnviarDe->time(), tmeNaoEnviarAte->time()};
    // Saved at once: a sending that runs while the program is closed reads the same file.
    IniWrite();
    Q_EMIT reminderSettingsChanged();
}

// Saves on close. Exceptions are swallowed because they must not leave a destructor.
TfrmAppConfig::~TfrmAppConfig() {
    try {
        IniWrite();
    } catch (...) {
    }
}

// Must come before IniRead(), which dereferences FIni.
void TfrmAppConfig::inicializar(const QString& aPath) {
    FIni =
        std::make_unique<TIniManager>(aPath, QStringLiteral("QuilloApp"), QStringLiteral(".iniEx"));
    IniRead();
}

// Whether it succeeds or fails, the box is then set to the timer's real state with signals
// blocked, so doing that does not call this method again. On failure the reason is shown and
// logged.
void TfrmAppConfig::SetReminderTimer(bool aOn) {
    TReminderTimer timer(FTimerOptions);
    QString why;
    const bool done = aOn ? timer.Install(&why) : timer.Remove(&why);
    {
        const QSignalBlocker quiet(chkLembretesFechado);
        chkLembretesFechado->setChecked(timer.installed());
    }
    if (!done) {
        lblLembretes->setText(why);
        AddLogEntry(QStringLiteral("Configuração do aplicativo"), {}, LogFileName, why);
        return;
    }
    lblLembretes->setText(
        aOn ? QStringLiteral("Os lembretes saem a cada 15 minutos, também com o programa fechado.")
            : QStringLiteral("Os lembretes saem só com o programa aberto."));
}

void TfrmAppConfig::IniRead() {
    {
        // The timer is in place or not: the user's systemd folder, or the user's manager for
        // the packaged units, says which. Copies of an earlier version give way to the package.
        const QSignalBlocker quiet(chkLembretesFechado);
        // The reason is logged only when adopting fails, a reason was given, and the timer is the
        // packaged one.
        TReminderTimer timer(FTimerOptions);
        if (QString why; !timer.AdoptPackaged(&why) && !why.isEmpty() && timer.packaged())
            AddLogEntry(QStringLiteral("Configuração do aplicativo"), {}, LogFileName, why);
        chkLembretesFechado->setChecked(timer.installed());
    }
    TIniManager& ini = *FIni;
    // Read before the first-run check, so the reminder settings are set even from an empty file.
    quillo::Reminders() = quillo::ReadReminderSettings(ini);
    showReminderSettings();
    if (ini.p_SecCount() == 0) return;  // first run: the screen's defaults stand
    // Argument order for ReadKey: kDescanso, key, header, default, type.
    const auto text = [&](const QString& aHeader, const QString& aKey, const QString& aDefault) {
        return ini.ReadKey(kDescanso, aKey, aHeader, aDefault, ktString)->p_Value().toString();
    };
    const auto time = [&](QTimeEdit* aEdit, const QString& aHeader, const QString& aKey) {
        // The default is the editor's current time, so a missing key leaves the editor as it was.
        // Text that does not parse also leaves it unchanged.
        const QString stored = text(aHeader, aKey, quillo::LongTimeText(aEdit->time()));
        if (const auto t = quillo::TextToTime(stored)) aEdit->setTime(*t);
    };
    const QString rest = text(kNone, QStringLiteral("Descanco"), QString());
    // An unknown or empty name gives -1. No row is then current or selected, and descanso()
    // returns empty.
    const int row = RestScreens().indexOf(rest);
    lstDescanso->setCurrentRow(row);
    if (row < 0) lstDescanso->clearSelection();
    time(tmeAtivacao, kNone, QStringLiteral("TempoParaAtivacao"));
    time(tmeLimpeza, QStringLiteral("Matrix"), QStringLiteral("TempoParaLimpesa"));
    time(tmeMensagem, QStringLiteral("Matrix"), QStringLiteral("TempoParaMensagem"));
    trkTransparencia->setValue(ini.ReadKey(kDescanso, QStringLiteral("TransparenciaJanela"),
                                           QStringLiteral("Matrix"), QStringLiteral("125"), ktInt)
                                   ->p_Value()
                                   .toInt());
    chkAtivo->setChecked(ini.ReadKey(kDescanso, QStringLiteral("TDActive"),
                                     QStringLiteral("Matrix"), QStringLiteral("True"), ktBool)
                             ->p_Value()
                             .toBool());
    FMatrixAtivo = chkAtivo->isChecked();
    // An empty stored name picks the first real camera; otherwise the first entry with the same
    // text is chosen. With no match, no row is selected and CameraChoice is set to -1.
    const QString camera = text(QStringLiteral("CamCap"), QStringLiteral("Atual"), QString());
    int cameraRow = -1;
    for (int i = 0; i < lstCameras->count(); ++i)
        if (lstCameras->item(i)->flags() != Qt::NoItemFlags &&
            (camera.isEmpty() || lstCameras->item(i)->text() == camera)) {
            cameraRow = i;
            break;
        }
    if (cameraRow >= 0) lstCameras->setCurrentRow(cameraRow);
    FCameraIndex = cameraRow;
    quillo::CameraChoice().setIndex(cameraRow);
    chkCriptografia->setChecked(ini.ReadKey(kDescanso, QStringLiteral("Value"),
                                            QStringLiteral("Encrypt"), QStringLiteral("False"),
                                            ktBool)
                                    ->p_Value()
                                    .toBool());
    FEncrypt = chkCriptografia->isChecked();
    spnMaxHora->setValue(ini.ReadKey(kDescanso, QStringLiteral("Hora"), QStringLiteral("MaxMail"),
                                     QStringLiteral("1"), ktInt)
                             ->p_Value()
                             .toInt());
    spnMaxDia->setValue(ini.ReadKey(kDescanso, QStringLiteral("Dia"), QStringLiteral("MaxMail"),
                                    QStringLiteral("6"), ktInt)
                            ->p_Value()
                            .toInt());
}

// Each key uses the same key and header as IniRead. A placeholder or missing camera is written as
// empty text. A failed save is logged, not thrown.
void TfrmAppConfig::IniWrite() {
    if (!FIni) return;
    TIniManager& ini = *FIni;
    ini.WriteKey(kDescanso, QStringLiteral("Descanco"), descanso(), ktString, kNone);
    ini.WriteKey(kDescanso, QStringLiteral("TempoParaAtivacao"),
                 quillo::LongTimeText(tmeAtivacao->time()), ktString, kNone);
    ini.WriteKey(kDescanso, QStringLiteral("TempoParaLimpesa"),
                 quillo::LongTimeText(tmeLimpeza->time()), ktString, QStringLiteral("Matrix"));
    ini.WriteKey(kDescanso, QStringLiteral("TempoParaMensagem"),
                 quillo::LongTimeText(tmeMensagem->time()), ktString, QStringLiteral("Matrix"));
    ini.WriteKey(kDescanso, QStringLiteral("TransparenciaJanela"), trkTransparencia->value(), ktInt,
                 QStringLiteral("Matrix"));
    ini.WriteKey(kDescanso, QStringLiteral("TDActive"), chkAtivo->isChecked(), ktBool,
                 QStringLiteral("Matrix"));
    const QListWidgetItem* camera = lstCameras->currentItem();
    ini.WriteKey(kDescanso, QStringLiteral("Atual"),
                 camera && camera->flags() != Qt::NoItemFlags ? camera->text() : QString(),
                 ktString, QStringLiteral("CamCap"));
    ini.WriteKey(kDescanso, QStringLiteral("Value"), chkCriptografia->isChecked(), ktBool,
                 QStringLiteral("Encrypt"));
    ini.WriteKey(kDescanso, QStringLiteral("Hora"), spnMaxHora->value(), ktInt,
                 QStringLiteral("MaxMail"));
    ini.WriteKey(kDescanso, QStringLiteral("Dia"), spnMaxDia->value(), ktInt,
                 QStringLiteral("MaxMail"));
    quillo::WriteReminderSettings(ini, quillo::Reminders());
    if (!ini.Save(QStringLiteral("App Config")))
        AddLogEntry(QStringLiteral("Configuração do aplicativo"), {}, LogFileName,
                    QStringLiteral("Falha ao gravar ") + ini.FileName());
}

int TfrmAppConfig::maxMailHora() const {
    return spnMaxHora->value();
}
int TfrmAppConfig::maxMailDia() const {
    return spnMaxDia->value();
}

// The way to change the read-only limits. The values reach the file at the next IniWrite, clamped
// to the spin boxes' range.
void TfrmAppConfig::setMailLimits(int aPerHour, int aPerDay) {
    spnMaxHora->setValue(aPerHour);
    spnMaxDia->setValue(aPerDay);
}

// Returns empty unless the current item is also selected, so an unknown stored screen does not
// read back as a row.
QString TfrmAppConfig::descanso() const {
    const QListWidgetItem* item = lstDescanso->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QTime TfrmAppConfig::tempoParaAtivacao() const {
    return tmeAtivacao->time();
}

// A snapshot of the widgets as they are now, with no read from the file.
TRestSettings TfrmAppConfig::restSettings() const {
    TRestSettings s;
    s.Descanso = descanso();
    s.Ativo = chkAtivo->isChecked();
    s.TempoParaAtivacao = tmeAtivacao->time();
    s.TempoParaLimpesa = tmeLimpeza->time();
    s.TempoParaMensagem = tmeMensagem->time();
    s.TransparenciaJanela = trkTransparencia->value();
    return s;
}
