// The capture window offscreen: names and files of the photos, the checks of "OK" and "Cancelar",
// the camera's states, and a machine without a camera.
#include "CameraCapture.h"
#include "FedFrameSource.h"
#include "MultimediaFrameSource.h"
#include "PhotoFiles.h"
#include "Questions.h"
#include "TestSupport.h"

#include <QCameraDevice>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaDevices>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The refusal shown by "OK" in multi-photo mode when photos exist but none is selected.
const QString kPeloMenosUma = QStringLiteral("Por favor! Selecione pelo menos uma foto.");
// The refusal in single-photo mode when photos exist and the selection is not exactly one.
const QString kApenasUma = QStringLiteral("Por favor! Selecione apenas uma foto.");

class CameraCapture : public ::testing::Test {
  protected:
    // Questions run headless, so no dialog blocks and the shown texts can be checked. The shared
    // camera choice is reset to -1 so each test starts without one.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        quillo::CameraChoice().setIndex(-1);
    }
    // Clears the global frame-source factory so no test's setting reaches the next.
    void TearDown() override { quillo::SetFrameSourceFactory({}); }

    // A window on a fed camera, writing into the test's folder under aBase.
    std::unique_ptr<TfrmCamCap> Window(const QString& aBase = QStringLiteral("Caixa de som"),
                                       const QStringList& aCameras = {QStringLiteral("Câmera A")}) {
        // The window owns the fed source once it is moved in; "source" is a raw pointer into it
        // and is valid only while that window lives.
        auto fed = std::make_unique<TFedFrameSource>(aCameras);
        source = fed.get();
        auto window = std::make_unique<TfrmCamCap>(nullptr, std::move(fed));
        window->set_p_PathBase(dir.path());
        window->set_p_NomeBase(aBase);
        return window;
    }
    // Switches the camera on and takes aCount photos, each of its own frame.
    void Take(TfrmCamCap& aWindow, int aCount) {
        // Each photo gets its own fed 320×240 frame, built from the loop index, before "TirarFoto"
        // is called.
        aWindow.Ligar();
        for (int i = 0; i < aCount; ++i) {
            source->feed({320, 240}, i);
            aWindow.TirarFoto();
        }
    }
    // Sorted by name, so comparisons with expected lists do not depend on directory order.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    void Touch(const QString& aName) const { quillo::test::WriteBytes(dir.filePath(aName), "x"); }
    static void Select(TfrmCamCap& aWindow, std::initializer_list<int> aRows) {
        for (int row : aRows) aWindow.lstFotos->item(row)->setSelected(true);
    }
    static QStringList Captions(const TfrmCamCap& aWindow) {
        QStringList captions;
        for (int i = 0; i < aWindow.lstFotos->count(); ++i)
            captions << aWindow.lstFotos->item(i)->text();
        return captions;
    }

    QTemporaryDir dir;
    TFedFrameSource* source = nullptr;
};

struct NamingCase {
    const char* what;
    QStringList existing;
    int photos;
    QStringList expected;
};

// Names are the base with blanks turned into underscores, then "00" and the first counter with no
// file on disk. The "00" is a fixed text, not padding, so counter 10 gives "Caixa_de_som0010.jpg".
// With only "001" present, two photos take 000 and then 002.
TEST_F(CameraCapture, NamesPhotosAfterTheBaseWithBlanksAndTheFirstFreeCounter) {
    QStringList firstTen;
    for (int i = 0; i < 10; ++i) firstTen << QStringLiteral("Caixa_de_som00%1.jpg").arg(i);
    const NamingCase cases[] = {
        {"empty folder",
         {},
         3,
         {"Caixa_de_som000.jpg", "Caixa_de_som001.jpg", "Caixa_de_som002.jpg"}},
        {"000 and 001 taken",
         {"Caixa_de_som000.jpg", "Caixa_de_som001.jpg"},
         1,
         {"Caixa_de_som002.jpg"}},
        {"a gap is filled first",
         {"Caixa_de_som001.jpg"},
         2,
         {"Caixa_de_som000.jpg", "Caixa_de_som002.jpg"}},
        {"counters past nine", firstTen, 2, {"Caixa_de_som0010.jpg", "Caixa_de_som0011.jpg"}},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied between cases because free names are chosen from the files on
        // disk.
        for (const QString& f : Files()) QFile::remove(dir.filePath(f));
        for (const QString& f : c.existing) Touch(f);
        auto window = Window();
        Take(*window, c.photos);

        EXPECT_EQ(Captions(*window), c.expected);
        QStringList paths;
        for (const QString& name : c.expected) paths << dir.filePath(name);
        // photoFiles holds the full paths in the order the photos were taken.
        EXPECT_EQ(window->photoFiles(), paths);
        // Each photo is a whole JPEG of the frame, and nothing else is left in the folder:
        // no "Imagem.jpg", no temporary file.
        for (const QString& path : paths) {
            QImageReader reader(path);
            EXPECT_EQ(reader.format(), "jpeg") << path.toStdString();
            EXPECT_EQ(reader.size(), QSize(320, 240)) << path.toStdString();
        }
        // Existing and new files together must be everything in the folder.
        QStringList all = c.existing + c.expected;
        all.sort();
        EXPECT_EQ(Files(), all);
        EXPECT_TRUE(Questions::shownTexts().isEmpty());
    }
}

TEST_F(CameraCapture, WithAllHundredAndOneNamesTakenThePhotoIsNotWritten) {
    // Counters 0 to 100 give 101 taken names. The next photo is not written: nothing is added, one
    // message mentions "101 fotos", one log line is written, and the button stays usable.
    for (int i = 0; i <= 100; ++i) Touch(quillo::PhotoFileName(QStringLiteral("Caixa de som"), i));
    ASSERT_TRUE(QFile::exists(dir.filePath("Caixa_de_som00100.jpg")));
    const QStringList before = Files();
    quillo::test::LogCapture log;
    auto window = Window();
    Take(*window, 1);

    EXPECT_EQ(Files(), before);
    EXPECT_EQ(window->lstFotos->count(), 0);
    ASSERT_EQ(Questions::shownTexts().size(), 1);
    EXPECT_TRUE(Questions::shownTexts().first().contains(QStringLiteral("101 fotos")));
    EXPECT_EQ(log.count(QStringLiteral("A foto não foi gravada")), 1);
    EXPECT_TRUE(window->btnTirarFoto->isEnabled());
}

// A fed frame and a click before "Ligar" write nothing, show nothing and start no camera.
TEST_F(CameraCapture, TirarFotoBeforeLigarDoesNothingAndStaysUsable) {
    auto window = Window();
    source->feed();
    window->btnTirarFoto->click();

    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(window->lstFotos->count(), 0);
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
    EXPECT_TRUE(window->btnTirarFoto->isEnabled());
    EXPECT_TRUE(source->started.isEmpty());
}

TEST_F(CameraCapture, AThingWithoutANameTakesNoPhoto) {
    // The text "Nenhum" and an empty base both count as no name. The warning is shown and the
    // lower tabs switch to the settings page.
    for (const QString& base : {QStringLiteral("Nenhum"), QString()}) {
        SCOPED_TRACE(base.toStdString());
        Questions::clearShownTexts();
        auto window = Window(base);
        Take(*window, 1);

        EXPECT_TRUE(Files().isEmpty());
        EXPECT_EQ(Questions::shownTexts(),
                  QStringList{"Por favor! Identifique a coisa antes de tirar fotos. Obrigado!"});
        EXPECT_EQ(window->pgcInferior->currentWidget(), window->tabConfiguracoes);
        EXPECT_TRUE(window->btnTirarFoto->isEnabled());
    }
}

// An empty "message" means "OK" must be accepted with result 1. Otherwise exactly that message is
// expected and the result stays 2.
struct OkCase {
    const char* what;
    TQtdFotos qtd;
    int photos;
    std::initializer_list<int> selected;
    QString message;  // empty: none, the window closes with 1
};

TEST_F(CameraCapture, OkChecksHowManyPhotosAreSelected) {
    // With no photos taken, "OK" is accepted in either mode, since there is nothing to select.
    const OkCase cases[] = {
        {"several, none selected", qfMult, 2, {}, kPeloMenosUma},
        {"several, one selected", qfMult, 2, {1}, {}},
        {"several, no photo taken", qfMult, 0, {}, {}},
        {"one, two selected", qfOne, 2, {0, 1}, kApenasUma},
        {"one, none selected", qfOne, 2, {}, kApenasUma},
        {"one, one selected", qfOne, 2, {0}, {}},
        {"one, no photo taken", qfOne, 0, {}, {}},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.what);
        Questions::clearShownTexts();
        for (const QString& f : Files()) QFile::remove(dir.filePath(f));
        auto window = Window();
        window->set_p_QtdFotos(c.qtd);
        // Shown, so that hiding on "OK" can be checked through isVisible.
        window->show();
        Take(*window, c.photos);
        Select(*window, c.selected);
        window->btnOK->click();

        if (c.message.isEmpty()) {
            EXPECT_TRUE(Questions::shownTexts().isEmpty());
            EXPECT_EQ(window->p_Result(), 1);
            EXPECT_FALSE(window->isVisible());
            EXPECT_FALSE(window->cameraStarted());
        } else {
            EXPECT_EQ(Questions::shownTexts(), QStringList{c.message});
            EXPECT_EQ(window->p_Result(), 2);
            EXPECT_TRUE(window->isVisible());
            // Nothing is deleted while "OK" is refused.
            EXPECT_EQ(Files().size(), c.photos);
        }
    }
}

TEST_F(CameraCapture, OkDeletesTheUnselectedThirdPhotoWhenAsked) {
    for (const bool discard : {true, false}) {
        SCOPED_TRACE(discard ? "discard on" : "discard off");
        for (const QString& f : Files()) QFile::remove(dir.filePath(f));
        auto window = Window();
        // The discard box starts checked. When it is on, "OK" deletes the files of unselected
        // photos, here only the third.
        EXPECT_TRUE(window->chkApagarFotos->isChecked());
        window->chkApagarFotos->setChecked(discard);
        Take(*window, 3);
        Select(*window, {0, 1});
        window->OK();

        EXPECT_EQ(window->p_Result(), 1);
        const QStringList kept{"Caixa_de_som000.jpg", "Caixa_de_som001.jpg"};
        EXPECT_EQ(Files(), discard ? kept : kept + QStringList{"Caixa_de_som002.jpg"});
        // The thumbnail stays; the caller takes the selected ones.
        EXPECT_EQ(window->lstFotos->count(), 3);
        EXPECT_EQ(window->selectedPhotoFiles(),
                  (QStringList{dir.filePath(kept[0]), dir.filePath(kept[1])}));
    }
}

TEST_F(CameraCapture, CancelarDeletesThePhotosTakenOnYes) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Questions::clearShownTexts();
        for (const QString& f : Files()) QFile::remove(dir.filePath(f));
        // A file not taken by this window must survive a "Yes".
        Touch(QStringLiteral("outra.jpg"));
        auto window = Window();
        window->show();
        Take(*window, 2);
        Select(*window, {0});
        Questions::setNextAnswer(yes);
        window->btnCancelar->click();

        // Yes or No, "Cancelar" leaves result 2, hides the window and stops the camera. Only Yes
        // deletes this window's photos.
        EXPECT_EQ(Questions::shownTexts(), QStringList{"Deseja apagar fotos tiradas?"});
        EXPECT_EQ(window->p_Result(), 2);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->cameraStarted());
        EXPECT_EQ(Files(),
                  yes ? QStringList{"outra.jpg"}
                      : (QStringList{"Caixa_de_som000.jpg", "Caixa_de_som001.jpg", "outra.jpg"}));
    }
    // Without photos there is nothing to ask.
    Questions::clearShownTexts();
    // With no photos taken, "Cancelar" asks nothing.
    auto window = Window();
    window->Cancelar();
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
    EXPECT_EQ(window->p_Result(), 2);
}

TEST_F(CameraCapture, ClosingByTheFrameLeavesTheResultAtZeroAndTheCameraOff) {
    auto window = Window();
    window->show();
    Take(*window, 1);
    ASSERT_TRUE(window->cameraStarted());
    window->close();

    // Closing by the frame leaves the result at 0, stops the camera and source, and keeps the
    // photo already written.
    EXPECT_EQ(window->p_Result(), 0);
    EXPECT_FALSE(window->cameraStarted());
    EXPECT_FALSE(source->active());
    EXPECT_EQ(Files(), QStringList{"Caixa_de_som000.jpg"});
}

TEST_F(CameraCapture, ChoosingACameraSwitchesItOffAndMakesItTheProgramsCamera) {
    // The shared choice preselects row 1. The second "Ligar" must not start the camera again, so
    // "started" holds one entry.
    quillo::CameraChoice().setIndex(1);
    auto window = Window(QStringLiteral("Caixa"), {"Câmera A", "Câmera B"});
    EXPECT_EQ(window->lstCameras->currentRow(), 1);
    window->Ligar();
    window->Ligar();  // already on: nothing
    EXPECT_EQ(source->started, QList<int>{1});
    EXPECT_FALSE(window->btnLigar->isEnabled());

    // Choosing another row stops the running camera and stores the row as the shared choice; the
    // next "Ligar" starts camera 0.
    window->lstCameras->setCurrentRow(0);
    EXPECT_FALSE(window->cameraStarted());
    EXPECT_FALSE(source->active());
    EXPECT_EQ(quillo::CameraChoice().index(), 0);
    window->Ligar();
    EXPECT_EQ(source->started, (QList<int>{1, 0}));

    window->Desligar();
    EXPECT_FALSE(window->cameraStarted());
    EXPECT_TRUE(window->btnLigar->isEnabled());
    // A frame that arrives late shows nothing and is never taken.
    source->feed();
    window->TirarFoto();
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(CameraCapture, ACameraThatStopsOrRefusesSaysSoAndTakesNothing) {
    // A failure while running switches the window off, shows the source's text and logs it once;
    // "TirarFoto" then writes nothing.
    quillo::test::LogCapture log;
    auto window = Window();
    window->Ligar();
    source->fail(QStringLiteral("desconectada"));
    EXPECT_FALSE(window->cameraStarted());
    EXPECT_TRUE(window->imgCamera->message().contains(QStringLiteral("desconectada")));
    EXPECT_EQ(log.count(QStringLiteral("desconectada")), 1);
    window->TirarFoto();
    EXPECT_TRUE(Files().isEmpty());

    // A refused start leaves "Ligar" enabled and shows a message that starts with "Não foi
    // possível ligar".
    source->refuse = true;
    window->Ligar();
    EXPECT_FALSE(window->cameraStarted());
    EXPECT_TRUE(window->btnLigar->isEnabled());
    EXPECT_TRUE(window->imgCamera->message().startsWith(QStringLiteral("Não foi possível ligar")));
    // On, but no frame yet: nothing is written.
    source->refuse = false;
    window->Ligar();
    window->TirarFoto();
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
}

TEST_F(CameraCapture, WithoutACameraTheWindowSaysSoAndTirarFotoStaysDisabled) {
    quillo::test::LogCapture log;
    // An empty camera list shows a single placeholder entry and disables both buttons. Clicks
    // start nothing and log no "Captura" line.
    auto window = Window(QStringLiteral("Caixa"), {});
    window->show();
    window->btnLigar->click();
    window->btnTirarFoto->click();

    EXPECT_EQ(window->imgCamera->message(), QStringLiteral("Nenhuma câmera encontrada"));
    ASSERT_EQ(window->lstCameras->count(), 1);
    EXPECT_EQ(window->lstCameras->item(0)->text(), QStringLiteral("Nenhuma câmera encontrada"));
    EXPECT_FALSE(window->btnTirarFoto->isEnabled());
    EXPECT_FALSE(window->btnLigar->isEnabled());
    EXPECT_TRUE(source->started.isEmpty());
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
    EXPECT_TRUE(log.lines().filter(QStringLiteral("Captura")).isEmpty());
}

// The program's own source, on Qt Multimedia: the machines that run the tests have no camera.
TEST_F(CameraCapture, TheSystemsCameraListIsEmptyHereAndTheWindowSaysSo) {
    // Skipped where a camera is present. Otherwise the default window, using the Qt Multimedia
    // source, must report no camera and refuse to switch on.
    if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this machine has a camera";
    EXPECT_TRUE(TMultimediaFrameSource().cameras().isEmpty());
    EXPECT_TRUE(quillo::CameraNames().isEmpty());
    TfrmCamCap window;
    window.show();
    EXPECT_EQ(window.imgCamera->message(), QStringLiteral("Nenhuma câmera encontrada"));
    EXPECT_FALSE(window.btnTirarFoto->isEnabled());
    window.Ligar();
    EXPECT_FALSE(window.cameraStarted());
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
}

}  // namespace
