// The screens of the session "Painel de Controle", made on its first opening and kept.
#pragma once

#include <QPointer>
#include <QWidget>

class TSMTPConfig;
class TfrmAlert;
class TfrmPrincipal;

class ControlPanel {
  public:
    explicit ControlPanel(TfrmPrincipal& aWindow) : FWindow(aWindow) {}

    // The SMTP settings screen, made hidden at start when it is not there yet.
    void MakeSmtpScreen(TSMTPConfig& aSmtp);
    // Docks every screen into the session aSession, in the panel's order, made when missing;
    // opening it again shows the same screens and buttons.
    void Open(const QString& aSession, TfrmAlert& aAlerts, QWidget* aConexao, TSMTPConfig& aSmtp,
              QWidget* aAppConfig);

    // The shutdown releases each in its own order.
    QPointer<QWidget> FSMTPScreen, FAlertScreen, FConexaoScreen, FSobre, FNotes, FSugestoes;

  private:
    TfrmPrincipal& FWindow;
};
