// TfrmSobre, the about screen: the program's name and version, its collaborators, its release
// notes and the way to a newer version.
#pragma once

#include "BaseScreen.h"

#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTimer;
namespace quillo {
class TUpdateCheck;
struct TUpdateResult;
}  // namespace quillo

class TfrmSobre : public TformBasic {
    Q_OBJECT
  public:
    explicit TfrmSobre(QWidget* aParent = nullptr);
    ~TfrmSobre() override;

    void ShowPanel(bool aShow);
    const QString& p_Title() const { return FTitle; }
    void set_p_Title(const QString& a);
    const QString& p_Version() const { return FVersion; }
    void set_p_Version(const QString& a);
    const QString& p_Project() const { return FProject; }
    void set_p_Project(const QString& a);

    QTabWidget* pgcSobre;
    QTextBrowser *txtSobre, *txtColaboradores, *txtNotas;
    QLabel *lblProject, *lblVersion;
    QPushButton* btnAtualizar;
    QLabel* lblAtualizacao;
    QWidget* pnlBottom;
    QPushButton* btnOK;

    // "Atualizar": asks the update server (its settings in aAppFolder's "ApresentaA.ini")
    // which version it offers, shows it and opens the download page. Nothing is downloaded or
    // run: packages update through the system's package manager.
    void Atualizar();
    void set_p_UpdateFolder(const QString& aAppFolder) { FUpdateFolder = aAppFolder; }
    quillo::TUpdateCheck* updateCheck() const { return FUpdateCheck.get(); }

  private:
    void UpdateChecked(const quillo::TUpdateResult& aResult);
    QString FTitle, FVersion, FProject, FUpdateFolder;
    std::unique_ptr<quillo::TUpdateCheck> FUpdateCheck;
    QTimer* FScroll;
    int FScrollOffset = 0;
};

class TfrmSobreA : public TfrmSobre {
    Q_OBJECT
  public:
    explicit TfrmSobreA(QWidget* aParent = nullptr);
};
