// The people screen: registers, finds, edits and deletes the people the user deals with, with their
// photo, addresses (from the postal-code directory or the web) and contacts.
#pragma once

#include "LendingRecord.h"

#include "BaseScreen.h"
#include "PostalCodeWeb.h"
#include "RecordTypes.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QAction;
class TCepManager;
class TCoisaManager;
class TPhotoPreview;
class Registers;
class TEmprestimoManager;
class TPessData;
class TPessFile;

// Who is signed in, as "Me registrar" needs it.
struct TSignedInPerson {
    QString login, name, email;
};

// What the screen works on: the shared registers and folders, and the signed-in user.
struct TPeopleScreenContext {
    TPessFile* people = nullptr;
    TCepManager* cep = nullptr;
    TEmprestimoManager* loans = nullptr;    // open loans; none: nobody has any
    const TCoisaManager* things = nullptr;  // their pictures share the photo folder
    QString dataFolder;                     // the list files
    QString photoFolder;                    // where photos are stored
    QString cepWebSettings;                 // "CepWeb.ini"; empty: the defaults
    std::function<TSignedInPerson()> signedIn;
    // Brings the loans screen back after a save when it opened this screen.
    std::function<void()> backToLoans;
    // What the loans so far say of a person (by alias); none: not shown.
    std::function<quillo::TPersonRecord(const QString&)> personRecord;

    // The registers of the run, with the folders of the run.
    static TPeopleScreenContext of(Registers& aRegisters);
};

class TfrmPessoas : public TformBasic {
    Q_OBJECT
  public:
    explicit TfrmPessoas(TPeopleScreenContext aContext, QWidget* aParent = nullptr);
    ~TfrmPessoas() override;

    TEditMode p_EditMode() const { return FEditMode; }
    TEditModified p_EditModified() const { return FEditModified; }
    bool p_VoltarParaEmprestimo() const { return FVoltarParaEmprestimo; }
    void set_p_VoltarParaEmprestimo(bool a) { FVoltarParaEmprestimo = a; }
    TCepWebLookup* webLookup() const { return FWeb; }

    // The page "Cadastro", as the loans screen's link opens it.
    void ShowCadastro();
    // The actions of the buttons, menus and keys.
    void Salvar();
    void Novo();
    void MeRegistrar();
    void CarregarFoto();
    // "Tirar foto": the photo taken and selected in the capture window, named after the alias.
    void TirarFoto();
    void EncontrarCEP();
    void EncontrarNaWeb();
    void EncontrarRua();
    void PausarRua();
    void ContinuarRua();
    void PararRua();
    void RuaEscolhida(int aRow);
    void AdicionarEndereco();
    void AdicionarContato();
    void EnderecoEscolhido(int aRow);
    void ContatoEscolhido(int aRow);
    void FiltrarPesquisa();
    void PessoaEscolhida(int aRow);
    void EnderecoAnterior();
    void EnderecoSeguinte();
    void ContatoAnterior();
    void ContatoSeguinte();
    void Editar();
    void Excluir();
    // Reloads the category, address-kind and contact-type lists from their files.
    void LoadLists();

    // Pages.
    QStackedWidget* pgcPrincipal;
    QWidget *tabMenu, *tabCadastro, *tabPesquisa;
    QPushButton *btnMenuCadastro, *btnMenuPesquisa;
    QLabel *lnkMenuCadastro, *lnkMenuPesquisa;
    QTabWidget* pgcCadastro;
    QWidget *tabPessoa, *tabEndereco, *tabContato;
    QPushButton *btnSalvar, *btnMeRegistrar, *btnNovo;
    QProgressBar* pbSalvar;
    // "Pessoa"
    QLineEdit *edtNome, *edtApelido;
    QDateEdit* dteNascimento;
    QRadioButton *rbMasculino, *rbFeminino;
    QComboBox* cbCategoria;
    QLabel* lblCategoria;
    TPhotoPreview* imgFoto;
    QPushButton* btnCarregarFoto;
    QLabel* lnkTirarFoto;
    // "Endereço"
    QLineEdit* edtCEP;
    QPushButton* btnEncontrarCEP;
    QProgressBar* pbCEP;
    QLabel* lblCepMensagem;
    QGroupBox* pnlCepNaoEncontrado;
    QPlainTextEdit* mmoCepNaoEncontrado;
    QPushButton* btnEncontrarWeb;
    QToolButton *btnBandaRua, *btnBandaEndereco;
    QWidget *pnlBuscaRua, *pnlEndereco;
    QLineEdit* edtLogradouro;
    QComboBox* cbUF;
    QPushButton *btnEncontrarRua, *btnPlayRua, *btnPauseRua, *btnStopRua;
    QProgressBar* pbRua;
    QTableWidget* grdRuas;
    QComboBox* cbEnderDe;
    QLabel* lblEnderDe;
    QLineEdit *edtTipo, *edtRua, *edtNumero, *edtBairro, *edtCidade, *edtUF, *edtUFExt;
    QPushButton* btnAdicionarEndereco;
    QTableWidget* grdEnderecos;
    // "Contato"
    QComboBox* cbTipoContato;
    QLabel* lblTipoContato;
    QLabel* lblEmailObrigatorio;  // "* eMail pessoal obrigatório"
    QLineEdit* edtContatoID;
    QPlainTextEdit* mmoObs;
    QPushButton* btnAdicionarContato;
    QTableWidget* grdContatos;
    // "Pesquisa"
    QComboBox* cbFiltro;
    QLabel* lblFiltro;
    QLineEdit* edtProcurar;
    QCheckBox* chkVoltarEdicao;
    QTableWidget* grdPesquisa;
    QLabel *lblPesqNome, *lblPesqApelido, *lblPesqNascimento;
    QPushButton* btnFicha;
    // The person's addresses that bounce, and "Tentar de novo", which clears their marks.
    QLabel* lblRecusado;
    QPushButton* btnTentarDeNovo;
    QStringList FFichaDetails;
    void ShowBounced(const TPessData& aPerson);
    TPhotoPreview* imgPesqFoto;
    QPlainTextEdit *mmoPesqEndereco, *mmoPesqContato;
    QPushButton *btnEnderAnt, *btnEnderProx, *btnContatoAnt, *btnContatoProx;
    QAction *actEditar, *actExcluir, *actSalvar, *actNovo;

  private:
    // "eMail pessoal" first in the contact types (added when the user's list lacks it).
    void EmailTypeFirst();
    void BuildMenuPage();
    void BuildCadastroPage();
    QWidget* BuildPessoaPage();
    QWidget* BuildEnderecoPage();
    QWidget* BuildContatoPage();
    void BuildPesquisaPage();
    void Modified();
    void ClearForm();
    bool WritePhoto(const QString& aPath);
    // Deletes the photo file unless it lies outside the photo folder or another record
    // (a thing, another person) uses it.
    void DeletePhotoFileIfUnused(const QString& aFile, const TPessData* aOwner);
    void ClearAddressFields();
    void WebFinished(const TCepWebResult& aResult);
    void FillSearchGrid();
    void ShowSearchDetails();
    void ClearSearchDetails();
    TPessData* SelectedSearchPerson();
    // The person being edited, or none in insert mode.
    TPessData* EditedPerson() const;
    void SetCepBusy(bool aBusy);

    TPeopleScreenContext FCtx;
    TEditMode FEditMode = modeIns;
    TEditModified FEditModified = emNotModified;
    bool FNovo = true;
    QString FOldName, FOldAlias, FOldFoto;
    QString FFotoFile, FFotoFileEnc;
    bool FFotoTirada = false;
    bool FVoltarParaEmprestimo = false;
    bool FLoading = false;       // fields filled by the screen itself, not by the user
    bool FStreetSearch = false;  // a street search runs
    int FEnderIndex = 0, FContatoIndex = 0;
    QString FSearchNome, FSearchApelido;
    QPointer<TCepWebLookup> FWeb;
};
