// TfrmNotes, the notes and to-do list of a project: free-form notes in "<project>.Notes" and a
// to-do list in "<project>.TodoList", both in the folder given to Inicializar.
#pragma once

#include "BaseScreen.h"
#include "TodoList.h"

#include <QPointer>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TIniManager;
class TSMTPConfig;

class TfrmNotes : public TformBasic {
    Q_OBJECT
  public:
    // aSmtp gives the user name of "Atualizar usuário"; it may be null.
    explicit TfrmNotes(TSMTPConfig* aSmtp, QWidget* aParent = nullptr);
    ~TfrmNotes() override;

    const QString& p_User() const { return FUser; }
    const QString& p_Path() const { return FPath; }
    const QString& p_Project() const { return FProject; }
    bool initiated() const { return FInitiated; }

    void Inicializar(const QString& aPath, const QString& aProject, const QString& aUser);
    // "Notas" selects the notes, anything else the to-do list.
    void ShowItem(const QString& aItem);

    // Notes.
    void AdicionarNota();
    void LimparNota();
    void AtualizarUsuario();
    void FillNotes();
    void ShowNote(const QString& aTitle);
    void EditarNota();
    void ApagarNota();
    // The lines the viewer shows for a note.
    QStringList NoteLines(const QString& aTitle) const;

    // To-do list.
    void AdicionarAfazer();
    bool SalvarAfazeres();
    void CarregarAfazeres();
    void ApagarAfazer();
    void LimparAfazeres();
    void FillTodo();
    const std::vector<TTodoItem>& todoItems() const { return FItems; }
    // The item a row of the list stands for, -1 for none (or a preview row).
    int itemOfRow(QTreeWidgetItem* aRow) const;

    QTabWidget *pgcMain, *pgcNotas, *pgcTodo;
    // "Criar anotação"
    QLineEdit *edtProjeto, *edtUsuario, *edtTitulo;
    QPlainTextEdit* mmoNota;
    QPushButton *btnAdicionar, *btnLimpar, *btnAtualizarUsuario;
    QLabel *lblStatus, *imgCheck;
    // "Lista de anotações"
    QListWidget* lstNotas;
    QPlainTextEdit* mmoViewer;
    QMenu* popNotas;
    QAction *actEditarNota, *actApagarNota;
    // "Criar um afazer"
    QLineEdit *edtTodoTitulo, *edtTodoProjeto, *edtTodoUsuario;
    QPlainTextEdit* mmoTodoTexto;
    QComboBox *cbbPrioridade, *cbbStatus, *cbbIcone;
    QPushButton* btnTodoAdicionar;
    QLabel* lblTodoStatus;
    // "Lista de afazeres"
    QTreeWidget* tvTodo;
    QPushButton *btnSalvar, *btnCarregar, *btnApagarItem, *btnLimparTudo;
    QCheckBox* chkPreview;
    QSpinBox* spnPreview;
    QPushButton* btnOK;

  private:
    void buildNotesPages();
    void buildTodoPages();
    void resetTodoForm();
    void doneMarkChanged(QTreeWidgetItem* aRow, int aColumn);
    QString selectedNote() const;

    QPointer<TSMTPConfig> FSmtp;
    QString FUser, FPath, FProject;
    bool FInitiated = false;
    std::unique_ptr<TIniManager> FNotes;
    std::vector<TTodoItem> FItems;
    bool FFilling = false;
};

// The program's notes window: the data folder, the program's title as project and the
// signed-in user.
class TfrmNotesA : public TfrmNotes {
    Q_OBJECT
  public:
    using TfrmNotes::TfrmNotes;
    void InicializarDoPrograma();
};
