/*
 * Keeps a wizard's pages in a stacked widget and drives four shared buttons from each page's rule
 * set. TfrmWizard::iMostrar hands a form to TPaginasX::Add, which wraps it in a TPagina sheet,
 * retires the other in-use pages of the same level and shows the new one. TPagina::Usar then
 * reapplies that page's rules to the buttons, since every page toggles the same four. Each page
 * carries a level and an in-use mark, so going back by level (MostrarNivel) or asking which page a
 * level now holds (GetAliasNivel) finds the most recently added one. Button clicks, Enter, Escape
 * and the close box are only forwarded to callbacks set by whoever drives the wizard.
 */
#include "Wizard.h"

#include "Questions.h"
#include "ScreenFit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using quillo::FitToScreen;
using quillo::FocusFirstField;

// The sheet is a child of the wizard's stack and holds a frameless scroll area;
// QScrollArea::setWidget reparents the form into it, so the form leaves whatever sheet held it
// before.
TPagina::TPagina(TfrmWizard* aWizard, unsigned aNivel, const QString& aAlias,
                 const TPageReturnSet& aRetornavel, QWidget* aForm, const QString& aDescription)
    : FWizard(aWizard), FForm(aForm), FNivel(aNivel), FAlias(aAlias), FDescription(aDescription) {
    FPagina = new QWidget(aWizard->pgcWizard);
    FPagina->setObjectName(aAlias);
    auto* layout = new QVBoxLayout(FPagina);
    layout->setContentsMargins(0, 0, 0, 0);
    // A page taller than a small screen scrolls; the wizard's buttons stay in view.
    auto* scroll = new QScrollArea(FPagina);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);
    scroll->setWidget(aForm);
    aForm->show();
    aWizard->pgcWizard->addWidget(FPagina);
    FPageReturn = aRetornavel;
}

// Maps the enum to the wizard's own button (anything that is not Cancelar, Voltar or Avançar is
// Finalizar) and records in FBotoes which ones this page last showed; the buttons are shared, so
// the last page to call this decides what is visible.
void TPagina::button(TBotao aBotao, bool aShow) {
    QPushButton* b = aBotao == btCancelar  ? FWizard->btnCancelar
                     : aBotao == btVoltar  ? FWizard->btnRetroceder
                     : aBotao == btAvancar ? FWizard->btnAvancar
                                           : FWizard->btnFinaizar;
    b->setVisible(aShow);
    if (aShow)
        FBotoes.insert(aBotao);
    else
        FBotoes.erase(aBotao);
}

// Rules are applied in this order, so later ones win: Voltar, then Cancelar (hidden unless
// prCancelable), then prFinal, prMeio and prInicial last. For example {prInicial, prCancelable}
// hides Voltar and Finalizar and shows Cancelar and Avançar, while {prRetornable, prFinal} shows
// Voltar and Finalizar and hides Cancelar and Avançar. prMeio shows Avançar only alongside
// prRetornable, and a set without prFinal, prMeio or prInicial leaves Avançar and Finalizar as the
// previous page left them.
void TPagina::SetRetornable(const TPageReturnSet& r) {
    FPageReturn = r;
    const auto has = [&r](TPageReturn p) { return r.count(p) > 0; };
    if (has(prNonRetornable)) button(btVoltar, false);
    if (has(prRetornable)) button(btVoltar, true);
    button(btCancelar, has(prCancelable));
    if (has(prFinal)) {
        button(btFinalizar, true);
        button(btAvancar, false);
    }
    if (has(prMeio)) {
        if (has(prRetornable)) button(btAvancar, true);
        button(btFinalizar, false);
    }
    if (has(prInicial)) {
        button(btVoltar, false);
        button(btFinalizar, false);
        button(btAvancar, true);
    }
}

// Brings the sheet to the front, marks the page showing and in use, and reapplies its own rules to
// the shared buttons and its description to the info line; the sheet and form are touched only
// while their QPointer still holds them.
void TPagina::Usar() {
    if (FPagina) FWizard->pgcWizard->setCurrentWidget(FPagina);
    if (FForm) FForm->show();
    FState.insert(psShowing);
    FState.erase(psHidded);
    FState.insert(psUse);
    FState.erase(psDiscard);
    SetRetornable(FPageReturn);
    FWizard->set_iInfo(FDescription);
    FocusFirstField(FForm);
}

// Only marks the page hidden and out of use; nothing on screen changes, but MostrarNivel and
// GetAliasNivel stop finding it.
void TPagina::Descartar() {
    FState.insert(psHidded);
    FState.erase(psShowing);
    FState.insert(psDiscard);
    FState.erase(psUse);
}

// Replaces the page already listed under this alias or appends a new one, then makes it current
// and records its level and alias as the wizard's position.
void TPaginasX::Add(unsigned aNivel, const QString& aAlias, const TPageReturnSet& aRetornavel,
                    QWidget* aForm, const QString& aDescription) {
    int found = -1;
    for (int i = 0; i < int(FPaginas.size()); ++i)
        if (FPaginas[i]->p_Alias() == aAlias) {
            found = i;
            break;
        }
    // The screen may already sit in the sheet being replaced: take it out first.
    auto page =
        std::make_unique<TPagina>(FWizard, aNivel, aAlias, aRetornavel, aForm, aDescription);
    // Building the new TPagina before this delete is what matters: its constructor has already
    // moved aForm into the new sheet, so deleting the old sheet no longer takes the form with it.
    if (found > 0) {
        delete FPaginas[found]->FPagina.data();
        FPaginas[found] = std::move(page);
        FIndex = found;
    } else {
        FPaginas.push_back(std::move(page));
        FIndex = int(FPaginas.size()) - 1;
    }
    FNivel = aNivel;
    FAlias = aAlias;
    // Only one page per level stays in use: if level 2 held "Final" (terms refused) and "userInfo"
    // is now added at level 2, "Final" is discarded, so going back from level 3 returns to
    // "userInfo".
    for (int i = 0; i < int(FPaginas.size()); ++i)
        if (i != FIndex && FPaginas[i]->p_Nivel() == aNivel && FPaginas[i]->inUse())
            FPaginas[i]->Descartar();
    FPaginas[FIndex]->SetRetornable(aRetornavel);
    FPaginas[FIndex]->Usar();
}

// aAcao first marks the current page, the one before this call: Avançar keeps it in use,
// Retroceder discards it, other actions leave it. Then the first page with this alias is shown and
// becomes current; false when no page has it, and the position is then unchanged.
bool TPaginasX::Mostrar(unsigned aNivel, const QString& aAlias, TPageAction aAcao) {
    if (TPagina* c = current()) {
        if (aAcao == aAvancar) {
            c->FState.insert(psUse);
            c->FState.erase(psDiscard);
        } else if (aAcao == aRetroceder) {
            c->FState.insert(psDiscard);
            c->FState.erase(psUse);
        }
    }
    for (int i = 0; i < int(FPaginas.size()); ++i)
        if (FPaginas[i]->p_Alias() == aAlias) {
            FPaginas[i]->Usar();
            FIndex = i;
            FNivel = aNivel;
            FAlias = aAlias;
            return true;
        }
    return false;
}

// Shows the first in-use page of the level, which Add keeps to one; when none is in use nothing
// changes, not even the current page.
void TPaginasX::MostrarNivel(unsigned aNivel) {
    for (int i = 0; i < int(FPaginas.size()); ++i)
        if (FPaginas[i]->p_Nivel() == aNivel && FPaginas[i]->inUse()) {
            FPaginas[i]->Usar();
            FIndex = i;
            FNivel = aNivel;
            FAlias = FPaginas[i]->p_Alias();
            return;
        }
}

// Empty when no page of that level is in use.
QString TPaginasX::GetAliasNivel(unsigned aNivel) const {
    for (const auto& p : FPaginas)
        if (p->p_Nivel() == aNivel && p->inUse()) return p->p_Alias();
    return {};
}

// Does nothing before the first page is added.
void TPaginasX::SetRetornable(const TPageReturnSet& aRetornable) {
    if (TPagina* c = current()) c->SetRetornable(aRetornable);
}

// The bottom row shows aSite and a hidden progress bar at the left and the four buttons at the
// right; the page stack takes all spare height.
TfrmWizard::TfrmWizard(const QString& aSite, QWidget* aParent) : QWidget(aParent, Qt::Window) {
    setObjectName(QStringLiteral("frmWizard"));
    setWindowTitle(QStringLiteral("Wizard"));
    FitToScreen(this, QSize(743, 548));
    auto* column = new QVBoxLayout(this);
    auto* strip = new QLabel(QStringLiteral("<h2>Tervia System BR</h2>"), this);
    strip->setObjectName(QStringLiteral("wizardStrip"));
    lblInfo = new QLabel(QStringLiteral("Este ajudante irá lhe conduzir na tarefa."), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    pgcWizard = new QStackedWidget(this);
    pnlWizard = new QWidget(this);
    auto* row = new QHBoxLayout(pnlWizard);
    auto* site = new QLabel(aSite, pnlWizard);
    pbWizard = new QProgressBar(pnlWizard);
    pbWizard->hide();
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), pnlWizard);
    btnRetroceder = new QPushButton(QStringLiteral("&Voltar"), pnlWizard);
    btnAvancar = new QPushButton(QStringLiteral("&Avançar"), pnlWizard);
    btnFinaizar = new QPushButton(QStringLiteral("&Finalizar"), pnlWizard);
    row->addWidget(site);
    row->addWidget(pbWizard);
    row->addStretch(1);
    for (QPushButton* b : {btnCancelar, btnRetroceder, btnAvancar, btnFinaizar}) row->addWidget(b);
    column->addWidget(strip);
    column->addWidget(lblInfo);
    column->addWidget(pgcWizard, 1);
    column->addWidget(pnlWizard);
    FPaginas = std::make_unique<TPaginasX>(this);
    // Each button only calls its callback; while one is unset its button does nothing.
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        if (FCancelar) FCancelar();
    });
    connect(btnRetroceder, &QPushButton::clicked, this, [this] {
        if (FVoltar) FVoltar();
    });
    connect(btnAvancar, &QPushButton::clicked, this, [this] {
        if (FAvancar) FAvancar();
    });
    connect(btnFinaizar, &QPushButton::clicked, this, [this] {
        if (FFinalizar) FFinalizar();
    });
}

TfrmWizard::~TfrmWizard() = default;

void TfrmWizard::set_iInfo(const QString& a) {
    lblInfo->setText(a);
}
QString TfrmWizard::iInfo() const {
    return lblInfo->text();
}

void TfrmWizard::iMostrar(unsigned aNivel, const QString& aAlias, const TPageReturnSet& aRetornavel,
                          QWidget* aWinControl, TPageAction aAcao, const QString& aDescription) {
    // A null form is reported and nothing else changes: the current page and the buttons stay as
    // they were.
    if (!aWinControl) {
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("Form") + aAlias + QStringLiteral(" é Nulo"));
        return;
    }
    try {
        FPaginas->Add(aNivel, aAlias, aRetornavel, aWinControl, aDescription);
        // Add has just listed this alias, so Mostrar normally shows it; when it reports no such
        // page, the rules go to the current page instead.
        if (!FPaginas->Mostrar(aNivel, aAlias, aAcao)) FPaginas->SetRetornable(aRetornavel);
    } catch (...) {
    }
}

void TfrmWizard::keyPressEvent(QKeyEvent* aEvent) {
    // Enter goes on (or finishes), Escape cancels, where those buttons are shown. The keys come
    // here only when the control with the focus leaves them: Enter that picks an item of an
    // open list, or Escape that closes it, answers the list alone.
    QPushButton* button = nullptr;
    // Enter prefers Avançar and falls back to Finalizar: on the final page, where Avançar is
    // hidden, Enter clicks Finalizar.
    if (aEvent->key() == Qt::Key_Return || aEvent->key() == Qt::Key_Enter)
        button = btnAvancar->isVisible() ? btnAvancar : btnFinaizar;
    else if (aEvent->key() == Qt::Key_Escape)
        button = btnCancelar;
    // Any modifier (Shift+Enter, Ctrl+Escape) or a hidden target button sends the key on to
    // QWidget's default handling.
    if (button && button->isVisible() && aEvent->modifiers() == Qt::NoModifier) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(aEvent);
}

void TfrmWizard::closeEvent(QCloseEvent* aEvent) {
    // Whoever drives the wizard decides what its close box means; the window is hidden, never
    // destroyed, here.
    aEvent->ignore();
    // With no close callback the window just hides; with one, it hides only when that returns
    // true. The ignore() above keeps Qt from closing the window itself in either case.
    if (!FFechar || FFechar()) hide();
}
