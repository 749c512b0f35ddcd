// The routines for grids, pages, documents and pictures, and the accessibility guards.
#include "Accessibility.h"
#include "TestSupport.h"
#include "WindowUtil.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::ActivatePage;
using quillo::ActivateTab;
using quillo::BitmapToJpeg;
using quillo::ClearGrid;
using quillo::CopyFilesWithWindow;
using quillo::GridColumnOf;
using quillo::GridDeleteRow;
using quillo::GridRowOf;
using quillo::OpenDocumentRequest;
using quillo::ShellOpenRequest;
using quillo::ShellRequest;
using quillo::ShowTab;
using quillo::ShowTabs;

TEST(WindowUtil, DocumentRequests) {
    struct Case {
        QString target, kind, folder;
        ShellRequest expected;
    };
    // Read across the table: a non-empty folder makes the verb "Open" rather than "open"; a kind
    // is passed single-quoted as the parameters, so "pdf" becomes "'pdf'"; the kinds Folder, www
    // and Email give no parameters; and Folder also drops its folder, "/x" here.
    const Case cases[] = {
        {"a.pdf", "", "", {"open", "a.pdf", "", ""}},
        {"a.pdf", "pdf", "/docs", {"Open", "a.pdf", "'pdf'", "/docs"}},
        {"/docs", "Folder", "/x", {"Open", "/docs", "", ""}},
        {"https://tervia.com.br", "www", "", {"open", "https://tervia.com.br", "", ""}},
        {"jo@teste.local", "Email", "", {"open", "jo@teste.local", "", ""}},
        {"a.txt", "txt", "", {"open", "a.txt", "'txt'", ""}},
    };
    // The kind is streamed with a failure so that the failing row can be named.
    for (const Case& c : cases)
        EXPECT_EQ(OpenDocumentRequest(c.target, c.kind, c.folder), c.expected)
            << c.kind.toStdString();
    // The arguments go in as file, parameters, verb and folder, and come out as verb, file,
    // parameters and folder. The working folder "/w" is kept only when there are parameters.
    EXPECT_EQ(ShellOpenRequest("p", "", "open", "/w"), (ShellRequest{"open", "p", "", ""}));
    EXPECT_EQ(ShellOpenRequest("p", "-x", "open", "/w"), (ShellRequest{"open", "p", "-x", "/w"}));
    EXPECT_EQ(ShellOpenRequest("p", "-x", "open", ""), (ShellRequest{"open", "p", "-x", ""}));
}

TEST(WindowUtil, GridsAndPages) {
    // Row 0 holds the captions. Data rows 1 and 3 share "x" in column 1, so first-match rules can
    // be checked.
    QTableWidget grid(4, 3);
    const char* cells[4][3] = {
        {"Nome", "Tipo", "Data"}, {"a", "x", "1"}, {"b", "y", "2"}, {"c", "x", "3"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) grid.setItem(r, c, new QTableWidgetItem(cells[r][c]));
    // Captions match case-sensitively: "Tipo" gives column 1, but "tipo" gives -1.
    EXPECT_EQ(GridColumnOf("Tipo", &grid), 1);
    EXPECT_EQ(GridColumnOf("tipo", &grid), -1);
    // The first row whose cell in the given column holds "x" is row 1. A column of -1 finds
    // nothing.
    EXPECT_EQ(GridRowOf(&grid, "x", 1), 1);
    EXPECT_EQ(GridRowOf(&grid, "x", -1), -1);
    // Removing row 1 drops "a". The next "x" row, "c", moves from index 3 up to 2.
    GridDeleteRow(1, &grid);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(GridRowOf(&grid, "x", 1), 2);
    // Clearing keeps the caption row and leaves one empty row, so 3 rows become 2.
    ClearGrid(&grid);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.item(0, 0)->text(), "Nome");
    EXPECT_EQ(grid.item(1, 0)->text(), "");

    QTabWidget pages;
    // Two tabs share the caption "Geral", so the tests can tell which match each routine picks.
    for (const char* caption : {"Geral", "Mensagens", "Geral"}) pages.addTab(new QWidget, caption);
    // The match ignores case. ActivateTab takes the first match (index 0) and ActivatePage the
    // last (index 2).
    ActivateTab(&pages, "GERAL");
    EXPECT_EQ(pages.currentIndex(), 0);
    ActivatePage(&pages, "geral");  // the last match
    EXPECT_EQ(pages.currentIndex(), 2);
    // An unknown caption leaves the current tab where it was.
    ActivateTab(&pages, "Nenhuma");
    EXPECT_EQ(pages.currentIndex(), 2);
    ShowTab(&pages, "Mensagens", false);
    EXPECT_FALSE(pages.isTabVisible(1));
    // Every tab with a listed caption is hidden, including both "Geral" tabs.
    ShowTabs(&pages, {"Geral", "Mensagens"}, false);
    EXPECT_FALSE(pages.isTabVisible(0));
    EXPECT_FALSE(pages.isTabVisible(2));
}

TEST(WindowUtil, BitmapsBecomeJpegsAndCopiesShowTheirWindow) {
    QTemporaryDir dir;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The name has two dots. The expected result "foto.jpg" shows that the whole ".cam.bmp" tail
    // gives way to ".jpg".
    ASSERT_TRUE(image.save(dir.filePath("foto.cam.bmp")));
    EXPECT_EQ(BitmapToJpeg(dir.filePath("foto.cam.bmp")), dir.filePath("foto.jpg"));
    EXPECT_TRUE(QImage(dir.filePath("foto.jpg")).width() == 16);
    // The bitmap is removed once the JPEG is written. A missing source gives an empty name.
    EXPECT_FALSE(QFile::exists(dir.filePath("foto.cam.bmp")));
    EXPECT_EQ(BitmapToJpeg(dir.filePath("nada.bmp")), "");

    QDir().mkpath(dir.filePath("para"));
    // Only files matching "*.jpg" are copied. The returned list holds each source path, not the
    // destination path.
    const QStringList copied = CopyFilesWithWindow(dir.path(), dir.filePath("para"), "*.jpg");
    EXPECT_EQ(copied, QStringList{QDir(dir.path()).filePath("foto.jpg")});
    EXPECT_TRUE(QFile::exists(dir.filePath("para/foto.jpg")));
}

// A screen reader counts a scroll area's children, then asks for one by index: a scroll bar
// that hid in between must give no child, not a read past the end of the list.
TEST(Accessibility, AScrollAreaAskedForAChildItNoLongerHasGivesNone) {
    // The guards go in before the interface is queried, so the scroll area's interface is the
    // guarded one.
    quillo::InstallAccessibilityGuards();
    QScrollArea area;
    auto* content = new QWidget;
    content->setMinimumSize(200, 2000);
    area.setWidget(content);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.resize(300, 300);
    area.show();
    // Processing events lets the layout run, so the vertical bar shows for the 2000-pixel content.
    QCoreApplication::processEvents();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(iface, nullptr);
    ASSERT_EQ(iface->childCount(), 2);  // the viewport and the vertical bar's container
    ASSERT_NE(iface->child(1), nullptr);
    EXPECT_EQ(iface->indexOfChild(iface->child(1)), 1);
    content->setMinimumSize(100, 100);  // the bar hides
    content->resize(100, 100);
    area.resize(400, 400);
    // After the layout runs again the bar is hidden and only the viewport is left as a child.
    QCoreApplication::processEvents();
    EXPECT_EQ(iface->childCount(), 1);
    // Index 1, which held the bar, and indexes beyond the end or below zero all give null. Index 0
    // still answers with the viewport.
    EXPECT_EQ(iface->child(1), nullptr);
    EXPECT_EQ(iface->child(5), nullptr);
    EXPECT_EQ(iface->child(-1), nullptr);
    EXPECT_EQ(iface->child(0)->object(), area.viewport());
}
