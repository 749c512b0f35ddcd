// The things screen: registering the user's things (type, parts, condition, photos, one video),
// finding them again, playing their videos and deleting them.
#pragma once

#include "BaseScreen.h"
#include "RecordTypes.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class Registers;
class TCoisa;
class TPhotoPreview;
class TPhotoStrip;

class TfrmCoisas : public TformBasic {
    Q_OBJECT
  public:
    // Works on the registers of the run; the folders are those of the run when it opens.
    explicit TfrmCoisas(Registers& aRegisters, QWidget* aParent = nullptr);
    ~TfrmCoisas() override;

    // The thing types when the type list file is missing.
    static const QStringList& BuiltInTypes();

    // Pages.
    void ShowMenu();
    void ShowCadastro();
    void ShowPesquisa();

    // "Cadastro".
    void Salvar();
    void Novo();
    void AdicionarFoto();
    void RemoverFotos();
    // "Abrir Câmera": photos taken and selected in the capture window join the photos.
    void AbrirCamera();
    void CarregarVideo();
    void LimparVideo();
    void Play();
    void EscolherPlayer();
    void UsarPlayerPadrao(bool aOn);
    // The thing-type editor, then the type lists again.
    void EditarTipos();

    // "Pesquisa".
    void PreencherGrade();
    void SelecionarLinha(int aRow);
    void FotoAnterior();
    void ProximaFoto();
    void VerVideo();
    void Editar();
    void Excluir();

    TEditMode p_EditMode() const { return FEditMode; }
    TEditModified p_EditModified() const { return FEditModified; }
    bool p_VoltarParaEmprestimo() const { return FVoltarParaEmprestimo; }
    // The loans screen opened this one: after a save it is brought back through aBack.
    // aBack takes the saved thing (type, identification) back to the loan being registered.
    using BackToLoan = std::function<void(const QString& aTipo, const QString& aID)>;
    void set_p_VoltarParaEmprestimo(bool a, BackToLoan aBack = {});
    // How documents are opened with the desktop's default program (tests record them).
    void set_p_OpenUrl(std::function<bool(const QUrl&)> a) { FOpenUrl = std::move(a); }
    // The rows of the search grid, as type and identification.
    QList<QPair<QString, QString>> gridRows() const;

    QStackedWidget* pgcPaginas;
    QWidget *tabMenu, *tabCadastro, *tabPesquisa;
    QPushButton *btnMenuCadastro, *btnMenuPesquisa;
    QPushButton *lnkMenuCadastro, *lnkMenuPesquisa;
    // "Cadastro"
    QTabWidget* pgcCadastro;
    QLineEdit* edtID;
    QComboBox* cbxTipo;
    QLabel* lblTipo;
    QToolButton* btnTipos;
    QPlainTextEdit *memItens, *memEstado;
    TPhotoStrip* lstFotos;
    TPhotoPreview* imgFoto;
    QPushButton* btnAdicionarFoto;
    QAction* actRemoverFoto;
    QLineEdit *edtVideo, *edtPlayer;
    QPushButton *btnCarregar, *btnPlay, *btnLimpar, *btnPlayer;
    QCheckBox* chkPlayerPadrao;
    QPushButton* lnkAbrirCamera;
    QPushButton *btnSalvar, *btnNovo;
    QProgressBar* pbSalvar;
    // "Pesquisa"
    QComboBox* cbxFiltro;
    QLabel* lblFiltro;
    QLineEdit* edtProcurar;
    QTableWidget* grdCoisas;
    QAction *actEditar, *actExcluir;
    QLabel *lblTipoSel, *lblIDSel;
    QPlainTextEdit *memItensSel, *memEstadoSel;
    TPhotoPreview* imgFotoSel;
    QPushButton *btnFotoAnt, *btnFotoProx, *btnVerVideo;

  private:
    void buildForm();
    void buildMenuPage();
    void buildCadastroPage();
    void buildPesquisaPage();
    void wire();
    void openPlayerIni();
    void loadTypeLists();
    // Clears the form for a new thing: identification, memos and photos; the type and the
    // video stay.
    void clearForm();
    void markModified();
    // The thing selected on the search page; null when none.
    TCoisa* selected() const;
    // Whether the thing is out on loan: its lent mark or an open loan of the loans register.
    bool isLent(const TCoisa& aThing) const;
    // Saves the things register with the progress bar following it; false after a message.
    bool saveRegister();
    void showSelectedPhoto();
    void clearSelection();
    // Answered "Edição em andamento. deseja abandonar?" with Yes, or nothing to lose.
    bool mayAbandonEdit();

    Registers& FRegisters;
    TEditMode FEditMode = modeIns;
    TEditModified FEditModified = emNotModified;
    int FFotoIndex = 0, FFotoCount = 0;
    std::unique_ptr<QSettings> FIni;
    bool FVoltarParaEmprestimo = false;
    BackToLoan FVoltar;
    std::function<bool(const QUrl&)> FOpenUrl;
    bool FFilling = false;  // the form is being filled, not typed in
    // The thing being edited as it was when editing started: its identity and its media,
    // which a save deletes from the photo folder once no record uses them any more.
    QString FEditID, FEditTipo;
    QStringList FEditMedia;
    // The selected thing on the search page.
    QString FSelID, FSelTipo;
};
