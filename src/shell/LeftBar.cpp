#include "LeftBar.h"

#include "BaseScreen.h"
#include "DockArea.h"
#include "ScreenFit.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using quillo::DockInto;
using quillo::FocusFirstField;

TcxTab::TcxTab(const QString& aName, QTabWidget* aPGC, QWidget* aForm)
    : FPgc(aPGC), FForm(aForm), FName(aName) {
    FTab = new QWidget(aPGC);
    aPGC->addTab(FTab, aName);
    aPGC->setTabToolTip(aPGC->indexOf(FTab), aName);
    // The left panel is narrow and may be short: a form taller or wider than it scrolls.
    auto* layout = new QVBoxLayout(FTab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(FTab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);
    // The scroll area takes ownership of aForm, so deleting the sheet deletes the form too.
    scroll->setWidget(aForm);
    aForm->show();
}

TcxTab::~TcxTab() {
    // Both are QPointers and may already be gone: then close is skipped and delete receives null.
    if (FForm) FForm->close();
    delete FTab.data();
}

void TcxTab::Show(bool aShow) {
    if (!FTab) return;
    const int index = FPgc->indexOf(FTab);
    // A sheet no longer in aPGC is left alone.
    if (index < 0) return;
    FPgc->setTabVisible(index, aShow);
    FTab->setVisible(aShow);
    if (aShow) {
        // The page whose caption matches becomes the active one.
        for (int i = 0; i < FPgc->count(); ++i)
            if (FPgc->tabText(i).compare(FName, Qt::CaseInsensitive) == 0) {
                FPgc->setCurrentIndex(i);
                break;
            }
        FocusFirstField(FForm);
    }
}

void TcxTabManager::Docar(const QString& aName, QWidget* aForm) {
    // A second Docar with a known caption keeps the first form; aForm is not docked.
    if (IsDocked(aName)) return;
    FTabs.push_back(std::make_unique<TcxTab>(aName, FPgc, aForm));
}

void TcxTabManager::Show(const QString& aName, bool aShow) {
    for (const auto& tab : FTabs)
        if (tab->iName() == aName) tab->Show(aShow);
}

bool TcxTabManager::IsDocked(const QString& aName) const {
    for (const auto& tab : FTabs)
        if (tab->iName() == aName) return true;
    return false;
}

// Null for an unknown caption, and also, through the QPointer, when the docked form has been
// destroyed.
QWidget* TcxTabManager::form(const QString& aName) const {
    for (const auto& tab : FTabs)
        if (tab->iName() == aName) return tab->form();
    return nullptr;
}

TfrmLeftBar::TfrmLeftBar(QWidget* aParent) : QWidget(aParent) {
    setObjectName(QStringLiteral("frmLeftBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pgcUtilities = new QTabWidget(this);
    pgcUtilities->setObjectName(QStringLiteral("pgcUtilities"));
    // Tabs run down the right side, where four captions fit whole on a usual screen; where
    // they cannot, each keeps its beginning (and shows its caption as a tip) instead of
    // scrolling half out of sight.
    pgcUtilities->setTabPosition(QTabWidget::East);
    pgcUtilities->setDocumentMode(true);
    pgcUtilities->setUsesScrollButtons(false);
    pgcUtilities->setElideMode(Qt::ElideRight);
    pgcUtilities->tabBar()->setExpanding(false);
    layout->addWidget(pgcUtilities);
    FTabs = std::make_unique<TcxTabManager>(pgcUtilities);
}

TfrmLeftBar::~TfrmLeftBar() {
    // The tabs are released in the body, while pgcUtilities and the forms below it still exist for
    // TcxTab's destructor.
    FTabs.reset();
}

void TfrmLeftBar::MostraForm(QWidget* aDockPanel) {
    FPanel = aDockPanel;
    DockInto(this, aDockPanel);
    show();
}

// The base bar docks nothing; TfrmLeftBarA knows the screens.
void TfrmLeftBar::Docar(const QString&, const QString&) {}

void TfrmLeftBar::ShowTab(const QString& aTab, bool aShow) {
    FTabs->Show(aTab, aShow);
}
bool TfrmLeftBar::IsDocked(const QString& aTab) const {
    return FTabs->IsDocked(aTab);
}
QWidget* TfrmLeftBar::DockedForm(const QString& aTab) const {
    return FTabs->form(aTab);
}

const QStringList& TfrmLeftBarA::ScreenNames() {
    static const QStringList names{QStringLiteral("Configuração básica"),
                                   QStringLiteral("Registro de usuário"),
                                   QStringLiteral("Recuperação de senha"), QStringLiteral("Login")};
    return names;
}

namespace {
// What stands in the left bar for a screen another part of the program brings.
QWidget* StandInTab(const QString& aName, QWidget* aOwner) {
    auto* w = new QWidget(aOwner);
    w->setObjectName(QStringLiteral("standIn"));
    auto* l = new QVBoxLayout(w);
    auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(aName.toHtmlEscaped()), w);
    auto* text = new QLabel(QStringLiteral("Em construção"), w);
    text->setObjectName(QStringLiteral("lblStandIn"));
    l->addWidget(title);
    l->addWidget(text);
    l->addStretch(1);
    return w;
}
}  // namespace

TfrmLeftBarA::TfrmLeftBarA(QWidget* aParent) : TfrmLeftBar(aParent) {
    for (const QString& name : ScreenNames())
        FScreens[name] = {[name](QWidget* aOwner) { return StandInTab(name, aOwner); }, {}};
}

void TfrmLeftBarA::setScreen(const QString& aName, Factory aFactory, ParamSetter aSetParam) {
    FScreens[aName] = {std::move(aFactory), std::move(aSetParam)};
}

void TfrmLeftBarA::Docar(const QString& aForm, const QString& aParam) {
    const auto entry = FScreens.find(aForm);
    // An unknown name, or one whose factory is empty, docks nothing.
    if (entry == FScreens.end() || !entry->second.create) return;
    QWidget* form = DockedForm(aForm);
    if (form) {
        ShowTab(aForm, true);
    } else {
        form = entry->second.create(this);
        // A factory that returns null leaves no tab and sets no parameter.
        if (!form) return;
        tabs().Docar(aForm, form);
    }
    // Runs for a new screen and an already docked one alike, so each Docar hands over the current
    // parameter.
    if (entry->second.setParam) entry->second.setParam(form, aParam);
}
