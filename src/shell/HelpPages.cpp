#include "HelpPages.h"

#include "Exceptions.h"
#include "Globals.h"
#include "Identity.h"
#include "Questions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QWidget>

namespace quillo {

namespace {
const QString kIndex = QStringLiteral("index.html");
const QString kSignIn = QStringLiteral("primeiros-passos.html#entrar");

// The screens with a page of their own, by class.
const QHash<QString, QString>& PagesOfScreens() {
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
    QUrl url =
        QUrl::fromLocalFile(aShareFolder + QStringLiteral("help/") + aPage.section(u'#', 0, 0));
    const QString anchor = aPage.section(u'#', 1);
    if (!anchor.isEmpty()) url.setFragment(anchor);
    return url;
}

void OpenHelp(QWidget* aParent, const QString& aPage) {
    const QUrl url = HelpUrl(Folders().ShareFolder, aPage.isEmpty() ? kIndex : aPage);
    QString problem;
    if (!QFileInfo::exists(url.toLocalFile()))
        problem = QStringLiteral("Página de ajuda não encontrada: %1").arg(url.toLocalFile());
    else if (!QDesktopServices::openUrl(url))
        problem =
            QStringLiteral("Não foi possível abrir a ajuda no navegador: %1").arg(url.toString());
    if (problem.isEmpty()) return;
    ExceptionHandler().set_iLogString(problem);
    Questions::Inform(aParent, AppTitle, problem, QMessageBox::Warning);
}

}  // namespace quillo
