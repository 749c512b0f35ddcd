// Small routines for grids, tabbed pages, documents, windows and images.
#pragma once

#include <QString>
#include <QStringList>

class QTabWidget;
class QTableWidget;
class QWidget;

namespace quillo {

// Grids: row 0 is the header row.
void ClearGrid(QTableWidget* aGrid);
int GridColumnOf(const QString& aText, const QTableWidget* aGrid);
int GridRowOf(const QTableWidget* aGrid, const QString& aText, int aColumn);
void GridDeleteRow(int aRow, QTableWidget* aGrid);

// Tabbed pages, found by caption.
void ActivateTab(QTabWidget* aPages, const QString& aCaption);
void ShowTab(QTabWidget* aPages, const QString& aCaption, bool aVisible);
void ShowTabs(QTabWidget* aPages, const QStringList& aCaptions, bool aVisible);
void ActivatePage(QTabWidget* aPages, const QString& aCaption);

// What the desktop is asked to do with a document.
struct ShellRequest {
    QString verb, file, parameters, folder;
    bool operator==(const ShellRequest&) const = default;
};
ShellRequest OpenDocumentRequest(const QString& aTarget, const QString& aKind,
                                 const QString& aFolder);
ShellRequest ShellOpenRequest(const QString& aFile, const QString& aParameters,
                              const QString& aVerb, const QString& aFolder);
// Carries a request out: documents and addresses through the desktop; a program with
// parameters is started with them as an argument vector, never through a shell.
bool Perform(const ShellRequest& aRequest);
bool OpenDocument(QWidget* aWindow, const QString& aTarget, const QString& aKind,
                  const QString& aFolder);
bool ShellOpen(QWidget* aWindow, const QString& aFile, const QString& aParameters,
               const QString& aVerb, const QString& aFolder);

// The first top-level window of this program whose title contains aText (any case).
QWidget* FindWindowByTitle(const QString& aText);

// copyFilesTo with its "Operações" window.
QStringList CopyFilesWithWindow(const QString& aSource, const QString& aTarget,
                                const QString& aMask, QWidget* aOwner = nullptr);

// Saves the picture as "<name up to its first dot>.jpg" beside it and deletes the original.
// Returns the JPEG's name; empty when the picture cannot be read or written.
QString BitmapToJpeg(const QString& aBitmapFile);

}  // namespace quillo
