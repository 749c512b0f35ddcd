// The dialog that maintains one short pick list of the lending screens (thing types, contact types,
// address kinds, person categories) and its four instances.
#pragma once

#include "PickList.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmListEditor : public QDialog {
    Q_OBJECT
  public:
    struct Kind {
        QString objectName;  // the instance's name
        QString caption;     // window caption
        QString label;       // caption of the text field
        QString file;        // list file in the data folder
        QStringList defaults;
    };
    // Reads the list of aFolder once, now: changes left unsaved stay for the next opening.
    TfrmListEditor(const Kind& aKind, const QString& aFolder, QWidget* aParent = nullptr);

    // "Adicionar": the field's text, unless the list has it already (ignoring case).
    void Adicionar();
    // "Excluir": the selected entry, unless it is one of the defaults.
    void Excluir();
    // "Sair e salvar" and "Sair sem salvar".
    void SairESalvar();
    void SairSemSalvar();
    // Opens the dialog centred on its owner and waits for it.
    int Abrir();

    const TPickList& list() const { return FList; }

    QLabel* lblCampo;
    QLineEdit* edtTexto;
    QPushButton *btnAdicionar, *btnSairSalvar, *btnSairSemSalvar;
    QListWidget* lstItens;
    QAction* actExcluir;

  private:
    void fill();

    TPickList FList;
};

// Thing types, "tcoisa.txt" (things screen).
class TfrmGereCoisaTipo : public TfrmListEditor {
    Q_OBJECT
  public:
    static const TfrmListEditor::Kind& kind();
    explicit TfrmGereCoisaTipo(const QString& aFolder, QWidget* aParent = nullptr)
        : TfrmListEditor(kind(), aFolder, aParent) {}
};

// Contact types, "tcontato.txt" (people screen).
class TfrmGereContato : public TfrmListEditor {
    Q_OBJECT
  public:
    static const TfrmListEditor::Kind& kind();
    explicit TfrmGereContato(const QString& aFolder, QWidget* aParent = nullptr)
        : TfrmListEditor(kind(), aFolder, aParent) {}
};

// Address kinds, "enderde.txt" (people screen).
class TfrmGereEnderDe : public TfrmListEditor {
    Q_OBJECT
  public:
    static const TfrmListEditor::Kind& kind();
    explicit TfrmGereEnderDe(const QString& aFolder, QWidget* aParent = nullptr)
        : TfrmListEditor(kind(), aFolder, aParent) {}
};

// Person categories, "catPess.txt" (people screen).
class TfrmGereCategoria : public TfrmListEditor {
    Q_OBJECT
  public:
    static const TfrmListEditor::Kind& kind();
    explicit TfrmGereCategoria(const QString& aFolder, QWidget* aParent = nullptr)
        : TfrmListEditor(kind(), aFolder, aParent) {}
};

// The one editor of its kind for the run, created at the first call with the data folder
// of the run and the main window (aOwner's window) as owner, and kept afterwards.
template <class Editor>
Editor* KeptListEditor(QWidget* aOwner);

// The list of a kind as the screens' drop-downs use it: its file in aFolder, or aFallback
// when the file is missing.
QStringList PickListEntries(const TfrmListEditor::Kind& aKind, const QString& aFolder,
                            const QStringList& aFallback);
