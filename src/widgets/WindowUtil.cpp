/*
 * Helpers over Qt grids, tab widgets, top-level windows and the desktop. Grid routines treat row 0
 * as the header; the tab routines find pages by caption, with different rules for case and
 * duplicates. Opening a document is split in two: a plain ShellRequest value is built first, so
 * the choice can be compared in tests, then Perform either starts an executable detached or hands
 * a URL to the desktop. The file also holds a title search over top-level windows, a file copy
 * that logs into a small window, and a bitmap to JPEG conversion.
 */
#include "WindowUtil.h"

#include "Routines.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

using quillo::copyFilesTo;

namespace quillo {

// Rows from 1 on are blanked, keeping the header, then the grid is cut or grown to two rows: the
// header plus one empty row whose items keep their place with empty text.
void ClearGrid(QTableWidget* aGrid) {
    for (int r = 1; r < aGrid->rowCount(); ++r)
        for (int c = 0; c < aGrid->columnCount(); ++c)
            if (QTableWidgetItem* item = aGrid->item(r, c)) item->setText(QString());
    aGrid->setRowCount(2);
}

// An exact, case-sensitive match on the header row; -1 when no column matches.
int GridColumnOf(const QString& aText, const QTableWidget* aGrid) {
    for (int c = 0; c < aGrid->columnCount(); ++c)
        if (const QTableWidgetItem* item = aGrid->item(0, c); item && item->text() == aText)
            return c;
    return -1;
}

int GridRowOf(const QTableWidget* aGrid, const QString& aText, int aColumn) {
    if (aColumn < 0 || aColumn >= aGrid->columnCount()) return -1;
    // Row 0 is searched too, so header text is found at row 0; -1 for an out-of-range column or no
    // match.
    for (int r = 0; r < aGrid->rowCount(); ++r)
        if (const QTableWidgetItem* item = aGrid->item(r, aColumn); item && item->text() == aText)
            return r;
    return -1;
}

void GridDeleteRow(int aRow, QTableWidget* aGrid) {
    // Rows out of range are ignored.
    if (aRow >= 0 && aRow < aGrid->rowCount()) aGrid->removeRow(aRow);
}

namespace {
// Captions match in any case; aLast picks the last duplicate. With pages "Dados" and "dados", the
// caption "DADOS" gives 0, or 1 with aLast.
int PageOf(const QTabWidget* aPages, const QString& aCaption, bool aLast = false) {
    int found = -1;
    for (int i = 0; i < aPages->count(); ++i)
        if (aPages->tabText(i).compare(aCaption, Qt::CaseInsensitive) == 0) {
            found = i;
            if (!aLast) break;
        }
    return found;
}
}  // namespace

void ActivateTab(QTabWidget* aPages, const QString& aCaption) {
    // Takes the first matching page; ActivatePage takes the last one and also accepts a null tab
    // widget.
    if (const int i = PageOf(aPages, aCaption); i >= 0) aPages->setCurrentIndex(i);
}

void ShowTab(QTabWidget* aPages, const QString& aCaption, bool aVisible) {
    // The case must match exactly, and only the first page with that caption changes.
    for (int i = 0; i < aPages->count(); ++i)
        if (aPages->tabText(i) == aCaption) {
            aPages->setTabVisible(i, aVisible);
            return;
        }
}

void ShowTabs(QTabWidget* aPages, const QStringList& aCaptions, bool aVisible) {
    // Every page whose caption is listed exactly changes, duplicates included.
    for (int i = 0; i < aPages->count(); ++i)
        if (aCaptions.contains(aPages->tabText(i))) aPages->setTabVisible(i, aVisible);
}

void ActivatePage(QTabWidget* aPages, const QString& aCaption) {
    if (!aPages) return;
    if (const int i = PageOf(aPages, aCaption, true); i >= 0) aPages->setCurrentIndex(i);
}

ShellRequest OpenDocumentRequest(const QString& aTarget, const QString& aKind,
                                 const QString& aFolder) {
    // Without a kind the target is opened bare. Otherwise the kind is passed in single quotes as
    // parameters; with a folder, the kind "Folder" drops them and any other kind keeps them with
    // the folder. Example: kind "www" without a folder becomes "'WWW'" in upper case, so the
    // target opens bare.
    if (aKind.isEmpty()) return {QStringLiteral("open"), aTarget, {}, {}};
    const QString quoted = u'\'' + aKind + u'\'';
    if (!aFolder.isEmpty()) {
        if (aKind == QLatin1String("Folder")) return {QStringLiteral("Open"), aTarget, {}, {}};
        return {QStringLiteral("Open"), aTarget, quoted, aFolder};
    }
    const QString upper = quoted.toUpper();
    if (upper == QLatin1String("'WWW'") || upper == QLatin1String("'EMAIL'") ||
        upper == QLatin1String("'URL'"))
        return {QStringLiteral("open"), aTarget, {}, {}};
    return {QStringLiteral("open"), aTarget, quoted, {}};
}

ShellRequest ShellOpenRequest(const QString& aFile, const QString& aParameters,
                              const QString& aVerb, const QString& aFolder) {
    // With no parameters the folder is dropped as well.
    if (aParameters.isEmpty()) return {aVerb, aFile, {}, {}};
    if (!aFolder.isEmpty()) return {aVerb, aFile, aParameters, aFolder};
    return {aVerb, aFile, aParameters, {}};
}

bool Perform(const ShellRequest& aRequest) {
    const QFileInfo file(aRequest.file);
    // A program is started only when there are parameters and the file is an existing executable
    // regular file; the parameters are split with QProcess's own quoting rules and the folder
    // becomes the working directory.
    if (!aRequest.parameters.isEmpty() && file.isFile() && file.isExecutable())
        return QProcess::startDetached(aRequest.file, QProcess::splitCommand(aRequest.parameters),
                                       aRequest.folder);
    QUrl url = QUrl::fromUserInput(aRequest.file, aRequest.folder, QUrl::AssumeLocalFile);
    // Text with an at sign, no scheme and no file of that name becomes a mailto: address instead
    // of a local path.
    if (aRequest.file.contains(u'@') && !aRequest.file.contains(QLatin1String("://")) &&
        !file.exists())
        url = QUrl(QStringLiteral("mailto:") + aRequest.file);
    return QDesktopServices::openUrl(url);
}

bool OpenDocument(QWidget*, const QString& aTarget, const QString& aKind, const QString& aFolder) {
    return Perform(OpenDocumentRequest(aTarget, aKind, aFolder));
}

bool ShellOpen(QWidget*, const QString& aFile, const QString& aParameters, const QString& aVerb,
               const QString& aFolder) {
    return Perform(ShellOpenRequest(aFile, aParameters, aVerb, aFolder));
}

QWidget* FindWindowByTitle(const QString& aText) {
    const QString wanted = aText.toUpper();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle().left(255).toUpper().contains(wanted)) return w;
    return nullptr;
}

QStringList CopyFilesWithWindow(const QString& aSource, const QString& aTarget,
                                const QString& aMask, QWidget* aOwner) {
    // The window lives on the stack and closes when the function returns, which keeps the captured
    // text pointer valid for the whole copy.
    QDialog window(aOwner);
    window.setWindowTitle(QStringLiteral("Operações"));
    auto* layout = new QVBoxLayout(&window);
    auto* text = new QPlainTextEdit(&window);
    text->setReadOnly(true);
    layout->addWidget(text);
    window.resize(520, 260);
    window.show();
    text->appendPlainText(QStringLiteral("Operação copyFilesTo ") + aMask);
    text->appendPlainText(QStringLiteral("De: ") + aSource + QStringLiteral(" Para: ") + aTarget);
    // Events other than user input are processed after each line so the log repaints while the
    // user cannot act in the middle of the copy.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return copyFilesTo(aSource, aTarget, aMask, [text](const QString& aLine) {
        text->appendPlainText(aLine);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

QString BitmapToJpeg(const QString& aBitmapFile) {
    QImage picture;
    if (!picture.load(aBitmapFile)) return {};
    const QFileInfo info(aBitmapFile);
    const QString jpeg =
        info.dir().filePath(info.fileName().section(u'.', 0, 0) + QStringLiteral(".jpg"));
    if (!picture.save(jpeg, "JPG", 90)) return {};
    // The original is removed only after the JPEG was written.
    QFile::remove(aBitmapFile);
    return jpeg;
}

}  // namespace quillo
