// TfrmAlert, the program's desktop alerts: frameless pop-ups stacked at the bottom-right corner of
// the screen that close by themselves, set up in "Alertas.ini".
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QSettings;

enum TAlertTypes { talBasic, talWarning, talHelp, talInformation };

// One desktop alert: a frameless pop-up that closes by itself.
class TAlertPopup : public QWidget {
    Q_OBJECT
  public:
    TAlertPopup(const QString& aTitle, TAlertTypes aKind, int aDurationMs);
    void setText(const QString& aText) { FText->setText(aText); }
    void setTitle(const QString& aTitle) { FTitle->setText(aTitle); }
    QString title() const { return FTitle->text(); }
    QString text() const { return FText->text(); }
    int durationMs() const { return FDuration; }
    void start();

  private:
    QLabel* FTitle;
    QLabel* FText;
    int FDuration;
};

// The alerts of the program: "Alertas.ini" and the stack of pop-ups at the bottom-right
// corner of the screen, which never overlap.
class TfrmAlert : public QObject {
    Q_OBJECT
  public:
    explicit TfrmAlert(QObject* aParent = nullptr);
    ~TfrmAlert() override;

    void Inicializar(const QString& aPath);
    void ReadIni();
    void writeIni();
    double duracao() const { return FDuracao; }
    void setDuracao(double a) { FDuracao = a; }
    const QString& nome() const { return FNome; }
    void setNome(const QString& a) { FNome = a; }

    TAlertPopup* CreateAlerta(TAlertTypes aTipo);
    TAlertPopup* showAlert(const QString& aMess, TAlertTypes aTipo);
    std::vector<TAlertPopup*> visibleAlerts() const;
    // Closes every alert on the screen.
    void closeAll();

  private:
    void restack();

    std::unique_ptr<QSettings> FIni;
    bool FInitiated = false;
    double FDuracao = 9400;
    QString FNome = QStringLiteral("Digite seu nome aqui");
    std::vector<QPointer<TAlertPopup>> FStack;
};
