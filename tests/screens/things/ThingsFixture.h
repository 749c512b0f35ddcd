// A clean data folder with the real registers and a things screen on it; questions are answered by
// the tests.
#pragma once

#include "Globals.h"
#include "PhotoStrip.h"
#include "Questions.h"
#include "Registers.h"
#include "TestSupport.h"
#include "Things.h"
#include "ThingsScreen.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ThingsScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        FPrevious = quillo::Folders();
        ASSERT_TRUE(quillo::SetUpFolders(dir.filePath("docs"), dir.filePath("pub"),
                                         dir.filePath("common")));
        quillo::Folders().FotosFolder = quillo::Folders().DataFolder + QStringLiteral("/Fotos");
        QDir().mkpath(quillo::Folders().FotosFolder);
        QDir().mkpath(outside());
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        registers = std::make_unique<Registers>(quillo::Folders());
        screen = std::make_unique<TfrmCoisas>(*registers);
        screen->set_p_OpenUrl([this](const QUrl& aUrl) {
            opened << aUrl;
            return true;
        });
    }
    void TearDown() override {
        screen.reset();
        registers.reset();
        quillo::Folders() = FPrevious;
    }

    QString fotos(const QString& aName = {}) const {
        return quillo::Folders().FotosFolder + (aName.isEmpty() ? QString() : u'/' + aName);
    }
    // A folder outside the photo folder, with blanks in its name.
    QString outside(const QString& aName = {}) const {
        return dir.filePath("minhas fotos") + (aName.isEmpty() ? QString() : u'/' + aName);
    }
    // A picture file; aShade makes pictures of the same name differ.
    static QString Picture(const QString& aFile, int aShade = 0) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((aShade * 40) % 360, 200, 200));
        EXPECT_TRUE(image.save(aFile)) << aFile.toStdString();
        return aFile;
    }
    // Types a thing into the form and saves it.
    void Register(const QString& aID, const QString& aTipo, const QStringList& aPhotos = {},
                  const QString& aVideo = {}) {
        screen->Novo();
        screen->edtID->setText(aID);
        screen->cbxTipo->setCurrentText(aTipo);
        if (!aPhotos.isEmpty()) {
            Questions::setNextFileNames(aPhotos);
            screen->AdicionarFoto();
        }
        // The video field outlives "Novo": each thing here has its own video or none.
        screen->LimparVideo();
        if (!aVideo.isEmpty()) {
            Questions::setNextFileName(aVideo);
            screen->CarregarVideo();
        }
        screen->Salvar();
    }
    TCoisa* Thing(const QString& aID, const QString& aTipo) const {
        TCoisaManager& coisas = registers->coisas();
        return coisas.coisaFind(aID, aTipo) >= 0 ? coisas.p_coisaAtu() : nullptr;
    }
    // Selects the grid row of a thing on the search page.
    void Select(const QString& aID) {
        screen->ShowPesquisa();
        const auto rows = screen->gridRows();
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].second == aID) {
                screen->grdCoisas->setCurrentCell(r, 2);
                return;
            }
        ADD_FAILURE() << "not listed: " << aID.toStdString();
    }
    QStringList PhotoFiles() const { return QDir(fotos()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    std::unique_ptr<Registers> registers;
    std::unique_ptr<TfrmCoisas> screen;
    QList<QUrl> opened;

  private:
    quillo::FolderSet FPrevious;
};
