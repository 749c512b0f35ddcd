/*
 * Two dialogs. One edits the update server's settings, read from the ini file at construction and
 * written back by Salvar, which checks and writes a copy and closes the dialog only when both
 * steps succeed. The other shows an update check result with a button that opens the download
 * page.
 */
#include "UpdateWindows.h"

#include "Questions.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmUpdateSettings::TfrmUpdateSettings(const QString& aIniPath, QWidget* aParent)
    : QDialog(aParent), FIniPath(aIniPath), FSettings(quillo::ReadUpdateSettings(aIniPath)) {
    setObjectName(QStringLiteral("frmUpdateSettings"));
    setWindowTitle(QStringLiteral("Servidor de atualização"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral(
        "O programa só consulta a versão disponível; a atualização vem pelo gerenciador de "
        "pacotes ou pela página de download."));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout();
    // Each field gets its label as its accessible name and joins the form in call order.
    const auto field = [form](const QString& aLabel, const QString& aValue) {
        auto* e = new QLineEdit(aValue);
        e->setAccessibleName(aLabel);
        form->addRow(aLabel, e);
        return e;
    };
    edtServidor =
        field(QStringLiteral("Servidor (ftp://, ftps:// ou https://)"), FSettings.servidor);
    edtCaminho = field(QStringLiteral("Caminho do arquivo"), FSettings.caminho);
    edtUsuario = field(QStringLiteral("Usuário"), FSettings.usuario);
    // The stored password stays where it is unless a new one is typed.
    edtSenha = field(QStringLiteral("Senha"), QString());
    edtSenha->setEchoMode(QLineEdit::Password);
    // The placeholder only hints that a password is stored; the stored text is never put in the
    // field.
    edtSenha->setPlaceholderText(FSettings.senha.isEmpty() ? QString()
                                                           : QStringLiteral("(guardada)"));
    edtPagina = field(QStringLiteral("Página de download"), FSettings.paginaDownload);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox();
    btnSalvar = buttons->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    btnCancelar = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(btnSalvar, &QPushButton::clicked, this, [this] {
        if (Salvar()) accept();
    });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmUpdateSettings::Salvar() {
    // Works on a copy: a refused address or a failed write returns false, with FSettings unchanged
    // and the dialog still open.
    quillo::TUpdateSettings s = FSettings;
    s.servidor = edtServidor->text().trimmed();
    s.caminho = edtCaminho->text().trimmed();
    // The user name is kept as typed, unlike the trimmed text fields.
    s.usuario = edtUsuario->text();
    // An empty password field keeps the stored password.
    if (!edtSenha->text().isEmpty()) s.senha = edtSenha->text();
    s.paginaDownload = edtPagina->text().trimmed();
    // An empty server passes; a non-empty one must give a usable url().
    if (!s.servidor.isEmpty() && s.url().isEmpty()) {
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("Endereço do servidor inválido: use um nome de servidor "
                                         "ou um endereço ftp://, ftps:// ou https://."),
                          QMessageBox::Warning);
        return false;
    }
    if (!quillo::WriteUpdateSettings(FIniPath, s)) {
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("Não foi possível gravar ") + FIniPath,
                          QMessageBox::Warning);
        return false;
    }
    FSettings = s;
    // Cleared so the field again means "keep the stored password".
    edtSenha->clear();
    return true;
}

TfrmUpdateInfo::TfrmUpdateInfo(const quillo::TUpdateResult& aResult, const QString& aDownloadPage,
                               QWidget* aParent)
    : QDialog(aParent) {
    setObjectName(QStringLiteral("frmUpdateInfo"));
    setWindowTitle(QStringLiteral("Informações sobre atualização"));
    // Deleted when closed, so the caller need not keep or delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(quillo::UpdateLabelText(aResult)));
    mmoInfo = new QPlainTextEdit(aResult.lines.join(u'\n'));
    mmoInfo->setReadOnly(true);
    mmoInfo->setAccessibleName(QStringLiteral("Informações sobre atualização"));
    layout->addWidget(mmoInfo, 1);
    auto* buttons = new QDialogButtonBox();
    btnPagina = buttons->addButton(QStringLiteral("Abrir página de download"),
                                   QDialogButtonBox::ActionRole);
    btnPagina->setEnabled(!aDownloadPage.trimmed().isEmpty());
    btnFechar = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // The page is captured by value; opening it also accepts the dialog, whether or not the page
    // opened.
    connect(btnPagina, &QPushButton::clicked, this, [this, aDownloadPage] {
        quillo::OpenDownloadPage(aDownloadPage);
        accept();
    });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 320);
}

namespace quillo {
bool OpenDownloadPage(const QString& aPage) {
    // fromUserInput turns a bare host name into an http URL. Blank input returns false before the
    // desktop is asked to open anything; otherwise the desktop's answer is returned.
    const QUrl url = QUrl::fromUserInput(aPage.trimmed());
    if (aPage.trimmed().isEmpty() || !url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}
}  // namespace quillo
