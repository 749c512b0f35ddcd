// The help pages shipped with the program: which one belongs to the screen the user works in,
// and opening it in the desktop's browser (F1 and "Ajuda").
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace quillo {

// The page (with its anchor, if any) for aWidget: that of the first of its parents, itself
// included, that is a screen with a page of its own; empty when none is.
QString HelpPageFor(const QWidget* aWidget);
// The page that lists all others.
QString HelpIndexPage();
// Every page, with its anchor, that HelpPageFor and the sign-in help can name.
QStringList HelpPageNames();
// The page of the user's sign-in, shown to a user who is not signed in.
QString SignInHelpPage();

// The file URL of aPage ("page.html#anchor") in the help folder of aShareFolder.
QUrl HelpUrl(const QString& aShareFolder, const QString& aPage);
// The address to hand the desktop for a help URL: a URL with a "#section" becomes a small page
// in the cache folder that sends the browser on to it, since Debian's xdg-open drops the
// section of a file URL. Others as they are.
QUrl AnchoredHelpUrl(const QUrl& aUrl);
// Opens aPage of the program's help in the desktop's browser; a missing page or a desktop
// that cannot open it is told to the user and logged.
void OpenHelp(QWidget* aParent, const QString& aPage);

}  // namespace quillo
