// The windows of the update check: where the version information lives, and what a newer version
// brings, with the way to its download page.
#pragma once

#include "UpdateCheck.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The update server's settings in "ApresentaA.ini"; the password is typed hidden and never
// shown again.
class TfrmUpdateSettings : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmUpdateSettings(const QString& aIniPath, QWidget* aParent = nullptr);
    // Writes the fields; false when the server's address is not one the check can use.
    bool Salvar();

    QLineEdit *edtServidor, *edtCaminho, *edtUsuario, *edtSenha, *edtPagina;
    QPushButton *btnSalvar, *btnCancelar;

  private:
    QString FIniPath;
    quillo::TUpdateSettings FSettings;
};

// "Informações sobre atualização": the whole version file of a newer version.
class TfrmUpdateInfo : public QDialog {
    Q_OBJECT
  public:
    TfrmUpdateInfo(const quillo::TUpdateResult& aResult, const QString& aDownloadPage,
                   QWidget* aParent = nullptr);

    QPlainTextEdit* mmoInfo;
    QPushButton *btnPagina, *btnFechar;
};

namespace quillo {
// Opens the download page with the desktop's opener; false when there is none to open.
bool OpenDownloadPage(const QString& aPage);
}  // namespace quillo
