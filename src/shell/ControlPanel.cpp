/*
 * Builds the control-panel screens lazily and docks them into the main window's work panel. A
 * helper wraps a settings form in a titled TformBasic. Each screen is kept in a QPointer member
 * and made only while that pointer is null. Open docks them in a fixed order, with a session
 * button for each. MakeSmtpScreen may make the SMTP screen earlier, hidden, and Open then reuses
 * it.
 */
#include "ControlPanel.h"

#include "AboutScreen.h"
#include "AlertSettingsScreen.h"
#include "BaseScreen.h"
#include "DockArea.h"
#include "Globals.h"
#include "MainWindow.h"
#include "NotesScreen.h"
#include "SmtpSettings.h"
#include "SmtpSettingsWindow.h"
#include "SuggestionsScreen.h"
#include "WindowUtil.h"

#include <QVBoxLayout>

using quillo::DockInto;
using quillo::Folders;

namespace {
// A settings window of another part, given the docked screen's title strip.
TformBasic* Docked(const QString& aCaption, const QString& aTitle, QWidget* aInner,
                   QWidget* aParent) {
    auto* screen = new TformBasic(aParent);
    // The wrapper's name is the inner form's plus "Screen": an inner "frmAlert" gives
    // "frmAlertScreen".
    screen->setObjectName(aInner->objectName() + QStringLiteral("Screen"));
    screen->setWindowTitle(aCaption);
    screen->setTitleText(aTitle);
    screen->set_p_BasicFrmStatus(aOK);
    aInner->setParent(screen->body());
    screen->bodyLayout()->addWidget(aInner);
    aInner->show();
    return screen;
}
}  // namespace

void ControlPanel::MakeSmtpScreen(TSMTPConfig& aSmtp) {
    // Does nothing once the screen exists, so a later Open reuses this one.
    if (FSMTPScreen) return;
    FSMTPScreen = Docked(QStringLiteral("SMTP Config"), QStringLiteral("Configuração de emails"),
                         new TfrmSMTPConfig(aSmtp), FWindow.DockPanelWorks);
    FSMTPScreen->hide();
}

void ControlPanel::Open(const QString& aSession, TfrmAlert& aAlerts, QWidget* aConexao,
                        TSMTPConfig& aSmtp, QWidget* aAppConfig) {
    QWidget* works = FWindow.DockPanelWorks;
    const auto add = [&](const QString& aCaption, const QString& aHint, QWidget* aScreen,
                         bool aMinimized) {
        DockInto(aScreen, works);
        // Any minimized or maximized state is cleared before the screen is shown docked.
        aScreen->setWindowState(Qt::WindowNoState);
        aScreen->show();
        FWindow.AddSessionButton(aSession, aCaption, aHint, aScreen, FWindow.popupOpenedWindows,
                                 false, aMinimized);
    };
    // A null pointer, whether the screen was never made or was already destroyed, makes the screen
    // anew; otherwise the existing one is docked again.
    if (!FAlertScreen)
        FAlertScreen = Docked(QStringLiteral("Alertas"), QStringLiteral("Configuração de alertas"),
                              new TfrmAlertConfig(aAlerts), works);
    add(QStringLiteral("Alertas"), QStringLiteral("Configuração de alertas"), FAlertScreen, true);
    // aConexao is wrapped only the first time; on later calls that argument is not used while the
    // wrapper lives.
    if (!FConexaoScreen)
        FConexaoScreen = Docked(QStringLiteral("Conexão"), QStringLiteral("Configuração Conexão"),
                                aConexao, works);
    add(QStringLiteral("Conexão"), QStringLiteral("Configuração Conexão"), FConexaoScreen, true);
    if (!FSMTPScreen) {
        // Inicializar runs only when Open makes the screen itself, not for one that MakeSmtpScreen
        // made.
        aSmtp.Inicializar(Folders().AppFolder);
        FSMTPScreen =
            Docked(QStringLiteral("SMTP Config"), QStringLiteral("Configuração de emails"),
                   new TfrmSMTPConfig(aSmtp), works);
    }
    add(QStringLiteral("SMTP Config"), QStringLiteral("Configuração de emails"), FSMTPScreen, true);
    if (!FSobre) FSobre = new TfrmSobreA(works);
    add(QStringLiteral("Sobre"), QStringLiteral("Sobre o aplicativo"), FSobre, true);
    if (!FNotes) {
        auto* notes = new TfrmNotesA(&aSmtp, works);
        notes->InicializarDoPrograma();
        FNotes = notes;
    }
    add(QStringLiteral("Anotações"), QStringLiteral("Anotações e lista de afazeres"), FNotes, true);
    if (!FSugestoes) {
        auto* sugestoes = new TfrmSugestoes(&aSmtp, works);
        sugestoes->inicializar(Folders().AppFolder);
        FSugestoes = sugestoes;
    }
    add(QStringLiteral("Sugestões"), QStringLiteral("Sugestões e criticas"), FSugestoes, false);
    // aAppConfig is docked as given, without a wrapper, on every call.
    add(QStringLiteral("App config"), QStringLiteral("Configurações específicas do app"),
        aAppConfig, false);
}
