// TfrmSobre, the about screen: the program's name and version, its collaborators and its release
// notes.
#pragma once

#include "BaseScreen.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTimer;

class TfrmSobre : public TformBasic {
    Q_OBJECT
  public:
    explicit TfrmSobre(QWidget* aParent = nullptr);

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
    QWidget* pnlBottom;
    QPushButton* btnOK;

  private:
    QString FTitle, FVersion, FProject;
    QTimer* FScroll;
    int FScrollOffset = 0;
};

class TfrmSobreA : public TfrmSobre {
    Q_OBJECT
  public:
    explicit TfrmSobreA(QWidget* aParent = nullptr);
};
