// TfrmAppConfig, the screen of the program's own settings: rest screen, mail limits, reminders,
// camera and file encryption, kept in "QuilloApp.iniEx".
#pragma once

#include "BaseScreen.h"
#include "ReminderTimer.h"
#include "RestScreenWatch.h"

#include <QTimer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class TIniManager;

class TfrmAppConfig : public TformBasic {
    Q_OBJECT
  public:
    // aCameras lists the machine's video capture devices.
    explicit TfrmAppConfig(std::function<QStringList()> aCameras, QWidget* aParent = nullptr);
    // Writes every setting and saves the document.
    ~TfrmAppConfig() override;

    void inicializar(const QString& aPath);
    void IniWrite();
    bool p_MatrixAtivo() const { return FMatrixAtivo; }
    int cameraIndex() const { return FCameraIndex; }
    bool encryptFiles() const { return FEncrypt; }
    int maxMailHora() const;
    int maxMailDia() const;
    void setMailLimits(int aPerHour, int aPerDay);
    // The chosen rest screen ("Nenhum", "Matrix", ...); empty when none is selected.
    QString descanso() const;
    QTime tempoParaAtivacao() const;
    // Everything the idle watch needs of the "Tela de descanso" page.
    TRestSettings restSettings() const;
    // Where "Enviar lembretes mesmo com o programa fechado" puts the timer of quillo-remind
    // and which systemctl it asks (tests point them elsewhere).
    TReminderTimer::Options& reminderTimerOptions() { return FTimerOptions; }

    QTabWidget *pgcMain, *pgcApp, *pgcDescanso;
    QCheckBox* chkCriptografia;
    QPushButton* btnCriptografar;
    QSpinBox *spnMaxHora, *spnMaxDia;
    // Reminders: the courtesy days new loans start with, one digest per person, quiet hours.
    QComboBox* cbbLembrarAntes;
    QCheckBox *chkResumo, *chkNaoEnviar;
    QTimeEdit *tmeNaoEnviarDe, *tmeNaoEnviarAte;
    QCheckBox* chkLembretesFechado;
    QLabel* lblLembretes;
    QPlainTextEdit* mmoMensagens;
    QPushButton* btnCarregar;
    QListWidget* lstCameras;
    QTimeEdit *tmeAtivacao, *tmeLimpeza, *tmeMensagem;
    QListWidget* lstDescanso;
    QCheckBox* chkAtivo;
    QSlider* trkTransparencia;
    QLabel* lblOcioso;  // how long the user has been idle, while the page shows
    QTimer tmrOcioso;

  Q_SIGNALS:
    // The reminder settings changed (already in force through quillo::Reminders()).
    void reminderSettingsChanged();

  private:
    void IniRead();
    void showReminderSettings();
    void reminderSettingsEdited();
    // Installs or removes the timer; the box then shows what is in place.
    void SetReminderTimer(bool aOn);

    std::function<QStringList()> FCameras;
    std::unique_ptr<TIniManager> FIni;
    bool FMatrixAtivo = false;
    int FCameraIndex = -1;
    bool FEncrypt = false;
    bool FFillingReminders = false;
    TReminderTimer::Options FTimerOptions;
};
