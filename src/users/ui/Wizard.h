// TfrmWizard, the first-run wizard window: its pages, each with a level and rules for the buttons
// Cancelar, Voltar, Avançar and Finalizar.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// Usar sets psShowing and psUse, Descartar sets psHidded and psDiscard; inUse reads psUse alone.
enum TPageState { psDiscard, psUse, psShowing, psHidded };
// Rules for the shared buttons, combined in a set and applied by TPagina::SetRetornable.
enum TPageReturn { prRetornable, prNonRetornable, prFinal, prInicial, prMeio, prCancelable };
// TPaginasX::Mostrar acts only on aAvancar and aRetroceder.
enum TPageAction { aAvancar, aRetroceder, aCancelar, aFinalizar };
enum TBotao { btCancelar, btVoltar, btAvancar, btFinalizar };
using TPageStateSet = std::set<TPageState>;
using TPageReturnSet = std::set<TPageReturn>;
using TBotoes = std::set<TBotao>;

class TfrmWizard;

// One page of the wizard: a sheet holding its screen, with its level and button rules.
class TPagina {
  public:
    // Builds the page's sheet at once, puts aForm in it and adds the sheet to the wizard's stack.
    TPagina(TfrmWizard* aWizard, unsigned aNivel, const QString& aAlias,
            const TPageReturnSet& aRetornavel, QWidget* aForm, const QString& aDescription);
    void Usar();
    void Descartar();
    void SetRetornable(const TPageReturnSet& aRetornable);

    unsigned p_Nivel() const { return FNivel; }
    const QString& p_Alias() const { return FAlias; }
    const TPageStateSet& p_State() const { return FState; }
    const TBotoes& p_Botoes() const { return FBotoes; }
    QWidget* p_Form() const { return FForm; }
    bool inUse() const { return FState.count(psUse) > 0; }

  private:
    friend class TPaginasX;
    // Shows or hides one shared button and keeps FBotoes in step.
    void button(TBotao aBotao, bool aShow);

    TfrmWizard* FWizard;
    // QPointer, so a sheet deleted by TPaginasX::Add reads as null instead of dangling.
    QPointer<QWidget> FPagina;
    QPointer<QWidget> FForm;
    unsigned FNivel;
    QString FAlias, FDescription;
    // A new page starts hidden and not in use; it counts for its level only once Usar runs.
    TPageStateSet FState{psHidded};
    // Until changed, a page only allows going back.
    TPageReturnSet FPageReturn{prRetornable};
    // The buttons this page last showed, kept by button().
    TBotoes FBotoes;
};

// The wizard's pages.
class TPaginasX {
  public:
    explicit TPaginasX(TfrmWizard* aWizard) : FWizard(aWizard) {}
    void Add(unsigned aNivel, const QString& aAlias, const TPageReturnSet& aRetornavel,
             QWidget* aForm, const QString& aDescription);
    bool Mostrar(unsigned aNivel, const QString& aAlias, TPageAction aAcao);
    void MostrarNivel(unsigned aNivel);
    QString GetAliasNivel(unsigned aNivel) const;
    void SetRetornable(const TPageReturnSet& aRetornable);
    unsigned p_Nivel() const { return FNivel; }
    const QString& p_Alias() const { return FAlias; }
    // Null before the first Add, while FIndex is still -1.
    TPagina* current() const {
        return FIndex >= 0 && FIndex < int(FPaginas.size()) ? FPaginas[FIndex].get() : nullptr;
    }
    int count() const { return int(FPaginas.size()); }

  private:
    TfrmWizard* FWizard;
    std::vector<std::unique_ptr<TPagina>> FPaginas;
    unsigned FNivel = 0;
    int FIndex = -1;
    QString FAlias;
};

// The window itself: description, pages, and the four buttons.
class TfrmWizard : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmWizard(const QString& aSite, QWidget* aParent = nullptr);
    ~TfrmWizard() override;

    // A null aWinControl is only reported; otherwise the page is added or replaced by alias and
    // shown.
    void iMostrar(unsigned aNivel, const QString& aAlias, const TPageReturnSet& aRetornavel,
                  QWidget* aWinControl, TPageAction aAcao, const QString& aDescription);
    // Going back by level: shows the in-use page of aNivel, or nothing when there is none.
    void iMostrarNivel(unsigned aNivel) { FPaginas->MostrarNivel(aNivel); }
    TPaginasX& iPaginas() { return *FPaginas; }
    void set_iInfo(const QString& a);
    QString iInfo() const;
    void set_iCancelar(std::function<void()> a) { FCancelar = std::move(a); }
    void set_iVoltar(std::function<void()> a) { FVoltar = std::move(a); }
    void set_iAvancar(std::function<void()> a) { FAvancar = std::move(a); }
    void set_iFinalizar(std::function<void()> a) { FFinalizar = std::move(a); }
    // The close box asks this whether the wizard may go; without it the wizard only hides.
    void set_iFechar(std::function<bool()> a) { FFechar = std::move(a); }

    QLabel* lblInfo;
    QStackedWidget* pgcWizard;
    QWidget* pnlWizard;
    QProgressBar* pbWizard;
    // Public, so the flow can enable Avançar and check which buttons are visible.
    QPushButton *btnCancelar, *btnRetroceder, *btnAvancar, *btnFinaizar;

  protected:
    void keyPressEvent(QKeyEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

  private:
    // Created in the constructor, so iPaginas and iMostrarNivel are usable from then on.
    std::unique_ptr<TPaginasX> FPaginas;
    std::function<void()> FCancelar, FVoltar, FAvancar, FFinalizar;
    std::function<bool()> FFechar;
};

using TfrmWizardA = TfrmWizard;
