// "Abrir Câmera" on the things screen: the capture window opens on the thing and its selected
// photos join the screen's photos.
#include "CameraDriver.h"
#include "ThingsFixture.h"

#include <QListWidget>
#include <QPushButton>

TEST_F(ThingsScreen, TheCameraHandsTheSelectedPhotosOfTheThingToTheScreen) {
    ScopedPatternCamera camera;
    screen->ShowCadastro();
    screen->edtID->setText(QStringLiteral("Caixa de som"));
    QString folder, base;
    bool mutavel = true;
    TQtdFotos qtd = qfOne;
    // The callback runs while the capture window is open. It records what the screen handed the
    // window (folder, base name, whether the name may change, how many photos), then drives it:
    // three shots, the first and third selected, then OK.
    WhenTheCameraOpens([&](TfrmCamCap& aWindow) {
        folder = aWindow.p_PathBase();
        base = aWindow.p_NomeBase();
        mutavel = aWindow.p_Mutavel();
        qtd = aWindow.p_QtdFotos();
        TakePhotos(aWindow, 3);
        aWindow.lstFotos->item(0)->setSelected(true);
        aWindow.lstFotos->item(2)->setSelected(true);
        aWindow.btnOK->click();
    });
    screen->lnkAbrirCamera->click();

    EXPECT_EQ(folder, fotos());
    EXPECT_EQ(base, QStringLiteral("Caixa de som"));
    // mutavel starts true and qtd starts at qfOne, so these checks fail if the callback never ran.
    EXPECT_FALSE(mutavel);
    EXPECT_EQ(qtd, qfMult);
    // Blanks in the ID become underscores and shots are numbered from 000. Selecting items 0 and 2
    // keeps Caixa_de_som000.jpg and Caixa_de_som002.jpg, each captioned with its file name.
    const QList<TPhotoStrip::Photo> expected{{fotos("Caixa_de_som000.jpg"), "Caixa_de_som000.jpg"},
                                             {fotos("Caixa_de_som002.jpg"), "Caixa_de_som002.jpg"}};
    EXPECT_EQ(screen->lstFotos->photos(), expected);
    EXPECT_EQ(screen->p_EditModified(), emModified);
    // The photo not selected is gone; the thing keeps the two when saved.
    EXPECT_EQ(PhotoFiles(), (QStringList{"Caixa_de_som000.jpg", "Caixa_de_som002.jpg"}));
    // Thing looks a thing up by ID and type, so a type is chosen before saving.
    screen->cbxTipo->setCurrentText(QStringLiteral("Equipamento eletrônico"));
    screen->Salvar();
    const TCoisa* coisa = Thing("Caixa de som", "Equipamento eletrônico");
    ASSERT_TRUE(coisa);
    EXPECT_EQ(coisa->p_Fotos(),
              (QStringList{fotos("Caixa_de_som000.jpg"), fotos("Caixa_de_som002.jpg")}));
}

TEST_F(ThingsScreen, CancellingTheCameraChangesNothing) {
    ScopedPatternCamera camera;
    screen->ShowCadastro();
    screen->edtID->setText(QStringLiteral("Caixa de som"));
    WhenTheCameraOpens([](TfrmCamCap& aWindow) {
        TakePhotos(aWindow, 2);
        aWindow.lstFotos->item(0)->setSelected(true);
        // The queued answer is consumed by the question Cancel asks. True makes the window delete
        // every shot, so the photo folder stays empty.
        Questions::setNextAnswer(true);  // delete the photos taken
        aWindow.btnCancelar->click();
    });
    screen->lnkAbrirCamera->click();

    EXPECT_TRUE(screen->lstFotos->photos().isEmpty());
    EXPECT_EQ(screen->p_EditModified(), emNotModified);
    EXPECT_TRUE(PhotoFiles().isEmpty());
}
