/*
 * Maps screens to pages of the shipped help and opens them. HelpPageFor walks up a widget's
 * parents, looking up each class name in a fixed table. HelpUrl turns a "page.html#anchor" name
 * into a file URL under the share folder. OpenHelp checks that the file exists before handing it,
 * through AnchoredHelpUrl, to the desktop; anchored file URLs become a small redirecting page in
 * the cache folder.
 */
#include "HelpPages.h"

#include "Exceptions.h"
#include "Globals.h"
#include "Identity.h"
#include "Questions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

namespace quillo {

namespace {
const QString kIndex = QStringLiteral("index.html");
const QString kSignIn = QStringLiteral("primeiros-passos.html#entrar");

// The screens with a page of their own, by class.
const QHash<QString, QString>& PagesOfScreens() {
    // Built once on the first call; the keys are class names as metaObject reports them.
    static const QHash<QString, QString> pages = {
        {QStringLiteral("TfrmApresentaA"), QStringLiteral("primeiros-passos.html#janela")},
        {QStringLiteral("TfrmWizard"), QStringLiteral("primeiros-passos.html#assistente")},
        {QStringLiteral("TfrmLogin"), kSignIn},
        {QStringLiteral("TfrmRegLogin"), QStringLiteral("primeiros-passos.html#assistente")},
        {QStringLiteral("TfrmRSenha"), kSignIn},
        {QStringLiteral("TfrmCoisas"), QStringLiteral("coisas-pessoas-emprestimos.html#coisas")},
        {QStringLiteral("TfrmPessoas"), QStringLiteral("coisas-pessoas-emprestimos.html#pessoas")},
        {QStringLiteral("TfrmEmprestimos"),
         QStringLiteral("coisas-pessoas-emprestimos.html#emprestimos")},
        {QStringLiteral("TfrmSMTPConfig"), QStringLiteral("conta-de-email.html")},
        {QStringLiteral("TfrmAppConfig"),
         QStringLiteral("lembretes-e-cotas.html#programa-fechado")},
        {QStringLiteral("TfrmBasicConfigA"), QStringLiteral("arquivos-e-quillo-doc.html#pastas")},
    };
    return pages;
}
}  // namespace

QString HelpPageFor(const QWidget* aWidget) {
    for (const QWidget* w = aWidget; w; w = w->parentWidget()) {
        const auto page =
            PagesOfScreens().constFind(QString::fromLatin1(w->metaObject()->className()));
        if (page != PagesOfScreens().constEnd()) return *page;
    }
    return {};
}

QString HelpIndexPage() {
    return kIndex;
}

QStringList HelpPageNames() {
    // The table's values plus pages reached only by other means; removeDuplicates drops repeats
    // such as kSignIn, which appears twice in the table, and the list is then sorted.
    QStringList names = PagesOfScreens().values();
    names << kIndex << kSignIn << QStringLiteral("conta-de-email.html#senha-de-app")
          << QStringLiteral("lembretes-e-cotas.html#cotas")
          << QStringLiteral("arquivos-e-quillo-doc.html#agenda");
    names.removeDuplicates();
    names.sort();
    return names;
}

QString SignInHelpPage() {
    return kSignIn;
}

QUrl HelpUrl(const QString& aShareFolder, const QString& aPage) {
    // aShareFolder is joined without a separator, so it must end in one; the part before the first
    // '#' names the file.
    QUrl url =
        QUrl::fromLocalFile(aShareFolder + QStringLiteral("help/") + aPage.section(u'#', 0, 0));
    // Everything after the first '#': "conta-de-email.html#senha-de-app" gives the file
    // "conta-de-email.html" and the fragment "senha-de-app".
    const QString anchor = aPage.section(u'#', 1);
    if (!anchor.isEmpty()) url.setFragment(anchor);
    return url;
}

QUrl AnchoredHelpUrl(const QUrl& aUrl) {
    if (!aUrl.hasFragment() || !aUrl.isLocalFile()) return aUrl;
    // Debian's xdg-open drops the "#section" of a file URL and the page opens at its top: a
    // small page in the cache folder carries the whole address and sends the browser on.
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/ajuda");
    if (!QDir().mkpath(folder)) return aUrl;
    // The page and anchor make the file name: "primeiros-passos.html#entrar" gives
    // "primeiros-passos-entrar", with any character other than letters, digits, '_' and '-' turned
    // into '_'.
    QString name = QFileInfo(aUrl.toLocalFile()).completeBaseName() + u'-' + aUrl.fragment();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString file = folder + u'/' + name + QStringLiteral(".html");
    // HTML-escaped, because the address goes inside attribute values of the page.
    const QString target = aUrl.toString(QUrl::FullyEncoded).toHtmlEscaped();
    const QByteArray page =
        QStringLiteral(
            "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"refresh\" content=\"0; url=%1\"><title>Ajuda</title>"
            "</head><body><p><a href=\"%1\">Abrir a ajuda</a></p></body></html>\n")
            .arg(target)
            .toUtf8();
    // QSaveFile replaces the file only on commit; any failure to open, write it whole or commit
    // falls back to the original URL.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size() || !f.commit()) return aUrl;
    return QUrl::fromLocalFile(file);
}

void OpenHelp(QWidget* aParent, const QString& aPage) {
    // An empty page opens the index.
    const QUrl url = HelpUrl(Folders().ShareFolder, aPage.isEmpty() ? kIndex : aPage);
    QString problem;
    // A missing file is reported without asking the desktop at all.
    if (!QFileInfo::exists(url.toLocalFile()))
        problem = QStringLiteral("Página de ajuda não encontrada: %1").arg(url.toLocalFile());
    else if (!QDesktopServices::openUrl(AnchoredHelpUrl(url)))
        problem =
            QStringLiteral("Não foi possível abrir a ajuda no navegador: %1").arg(url.toString());
    if (problem.isEmpty()) return;
    // At most one problem is reported: it is logged and shown to the user as a warning.
    ExceptionHandler().set_iLogString(problem);
    Questions::Inform(aParent, AppTitle, problem, QMessageBox::Warning);
}

}  // namespace quillo
