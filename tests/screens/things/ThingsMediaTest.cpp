// Photos, videos, the player and deleting on the things screen.
#include "Loans.h"
#include "ThingsFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>

using quillo::Folders;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

// The picture is made inside the photo folder itself. Register must record that path as it is, and
// the folder must still hold exactly one file, with no copy under another name.
TEST_F(ThingsScreen, APhotoAlreadyInThePhotoFolderIsRecordedWithoutCopying) {
    const QString photo = Picture(fotos("furadeira.jpg"));
    Register("Furadeira", "Ferramenta", {photo});
    const TCoisa* coisa = Thing("Furadeira", "Ferramenta");
    ASSERT_TRUE(coisa);
    EXPECT_EQ(coisa->p_Fotos(), QStringList{photo});
    EXPECT_EQ(PhotoFiles(), QStringList{"furadeira.jpg"});
}

// Two different files share the name casa.jpg; shades 1 and 2 make their bytes differ.
TEST_F(ThingsScreen, APhotoClashKeepsBothPictures) {
    QDir().mkpath(outside("outra"));
    const QString first = Picture(outside("casa.jpg"), 1);
    const QString second = Picture(outside("outra/casa.jpg"), 2);
    Register("Barraca", "Outro", {first});
    Register("Toldo", "Outro", {second});
    // Saving the first again with its own picture uses the file it already has.
    Register("Barraca", "Outro", {first});
    EXPECT_EQ(Thing("Barraca", "Outro")->p_Fotos(), QStringList{fotos("casa.jpg")});
    EXPECT_EQ(Thing("Toldo", "Outro")->p_Fotos(), QStringList{fotos("casa-2.jpg")});
    EXPECT_EQ(ReadBytes(fotos("casa.jpg")), ReadBytes(first));
    EXPECT_EQ(ReadBytes(fotos("casa-2.jpg")), ReadBytes(second));
    // entryList sorts by name, and '-' sorts before '.', so casa-2.jpg comes first.
    EXPECT_EQ(PhotoFiles(), (QStringList{"casa-2.jpg", "casa.jpg"}));
}

// Each case preloads the photo folder with filme.webm and loads another filme.webm from outside.
// Equal bytes reuse the existing name. Different bytes get filme-2.webm, so the thing never points
// at the other video.
TEST_F(ThingsScreen, AVideoNameClashNeverPointsAtTheOtherVideo) {
    const struct {
        const char* name;
        QByteArray inFolder;
        QByteArray loaded;
        const char* kept;
    } cases[] = {
        {"same bytes", "filme A", "filme A", "filme.webm"},
        {"other bytes", "filme B", "filme A", "filme-2.webm"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The folder is rebuilt on each pass, so the second case does not see the file the first
        // case copied.
        QDir(fotos()).removeRecursively();
        QDir().mkpath(fotos());
        WriteBytes(fotos("filme.webm"), c.inFolder);
        WriteBytes(outside("filme.webm"), c.loaded);
        // Each pass uses its own ID ("Projetor 1", "Projetor 2"), so each Register makes a new
        // thing instead of editing the last one.
        const QString id = QStringLiteral("Projetor %1").arg(++n);
        Register(id, "Equipamento eletrônico", {}, outside("filme.webm"));
        EXPECT_EQ(Thing(id, "Equipamento eletrônico")->p_Video(), fotos(c.kept)) << c.name;
        EXPECT_EQ(ReadBytes(fotos("filme.webm")), c.inFolder) << c.name;  // untouched
        EXPECT_EQ(ReadBytes(fotos(c.kept)), c.loaded) << c.name;
    }
}

// One photo lies inside the photo folder and one outside. Both are removed from the list before
// the first save, and neither file may be deleted.
TEST_F(ThingsScreen, RemovingAPhotoInInsertModeNeverDeletesFiles) {
    const QString inFolder = Picture(fotos("a.jpg"));
    const QString elsewhere = Picture(outside("b.jpg"));
    screen->Novo();
    screen->edtID->setText("Serrote");
    Questions::setNextFileNames({inFolder, elsewhere});
    screen->AdicionarFoto();
    ASSERT_EQ(screen->lstFotos->count(), 2);
    screen->lstFotos->selectAll();
    screen->RemoverFotos();
    EXPECT_EQ(screen->lstFotos->count(), 0);
    screen->Salvar();
    EXPECT_TRUE(QFile::exists(inFolder));
    EXPECT_TRUE(QFile::exists(elsewhere));
    EXPECT_TRUE(Thing("Serrote", "Ferramenta")->p_Fotos().isEmpty());
}

// comum.jpg is listed by both Violão and Ukulele, and propria.jpg only by Violão.
TEST_F(ThingsScreen, AnEditedThingLosesOnlyItsOwnUnsharedFilesAndOnlyWhenSaved) {
    const QString own = Picture(outside("propria.jpg"), 1);
    const QString shared = Picture(outside("comum.jpg"), 2);
    Register("Violão", "Outro", {own, shared});
    Register("Ukulele", "Outro", {shared});
    ASSERT_EQ(PhotoFiles(), (QStringList{"comum.jpg", "propria.jpg"}));
    // Removed and abandoned: nothing is lost.
    Select("Violão");
    screen->Editar();
    screen->lstFotos->selectAll();
    screen->RemoverFotos();
    // The yes is consumed by the abandon question that Novo asks because the edit has pending
    // removals.
    Questions::setNextAnswer(true);
    screen->Novo();
    EXPECT_EQ(Questions::shownTexts().value(0), "Edição em andamento. deseja abandonar?");
    EXPECT_EQ(PhotoFiles(), (QStringList{"comum.jpg", "propria.jpg"}));
    // Removed and saved: the shared picture stays for the other thing.
    Select("Violão");
    screen->Editar();
    screen->lstFotos->selectAll();
    screen->RemoverFotos();
    screen->Salvar();
    // Saving deletes propria.jpg but keeps comum.jpg, because Ukulele still lists it.
    EXPECT_EQ(PhotoFiles(), QStringList{"comum.jpg"});
    EXPECT_TRUE(Thing("Violão", "Outro")->p_Fotos().isEmpty());
    EXPECT_EQ(Thing("Ukulele", "Outro")->p_Fotos(), QStringList{fotos("comum.jpg")});
}

namespace {
// A "player" that writes how many arguments it got, each argument and its folder.
QString FakePlayer(const QString& aFolder, const QString& aOut) {
    // The script prints the argument count, each argument on its own line, then its working
    // directory. It writes to a .tmp file and renames it, so the output file appears only when
    // complete, which is what WaitForFile polls for.
    QDir().mkpath(aFolder);
    // The blanks in the script's folder and name also check that a player path with blanks can be
    // started.
    const QString script = aFolder + "/player falso.sh";
    WriteBytes(script, QStringLiteral("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; "
                                      "done; pwd; } > '%1.tmp' && mv '%1.tmp' '%1'\n")
                           .arg(aOut)
                           .toUtf8());
    // The script must carry the owner's execute bit for the screen to start it.
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    return script;
}
// The function polls for up to 10 seconds, pumping events in 20 ms slices so the started process
// is seen. It then returns the file's contents as UTF-8.
QString WaitForFile(const QString& aFile) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(aFile) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QString::fromUtf8(ReadBytes(aFile));
}
}  // namespace

TEST_F(ThingsScreen, ThePlayerGetsAPathWithBlanksAsOneArgument) {
    const QString out = dir.filePath("argv.txt");
    const QString player = FakePlayer(dir.filePath("meu player"), out);
    {
        // The scope closes the QSettings, so the ini file is written before the new screen reads
        // it.
        QSettings ini(Folders().AppFolder + "player.ini", QSettings::IniFormat);
        ini.setValue("Player/FullPath", player);
    }
    // The player setting is read when the screen is built, and the SetUp screen was built before
    // player.ini existed.
    screen = std::make_unique<TfrmCoisas>(*registers);
    EXPECT_EQ(screen->edtPlayer->text(), player);
    QDir().mkpath(outside("férias na praia"));
    // The name holds blanks, a semicolon, quotes and a dollar sign. The expected output "1", then
    // the path, then its folder, means the player gets the path as exactly one unaltered argument
    // and runs in the video's folder.
    const QString video = outside("férias na praia/o filme; rm -rf \"$HOME\".webm");
    WriteBytes(video, "video");
    screen->edtVideo->setText(video);
    screen->Play();
    EXPECT_EQ(WaitForFile(out), "1\n" + video + "\n" + QFileInfo(video).absolutePath() + "\n");
}

TEST_F(ThingsScreen, TheDefaultPlayerAndThePlayerSettingsFile) {
    // No "player.ini" yet: Reelbox beside the program.
    EXPECT_EQ(screen->edtPlayer->text(), Folders().ProgramFolder + "Reelbox");
    EXPECT_FALSE(screen->chkPlayerPadrao->isChecked());
    const QString video = Picture(outside("v.png"));  // any existing file
    // With the default-player box checked, Play goes through the OpenUrl hook the fixture
    // installed, which only records the URL in opened.
    screen->chkPlayerPadrao->click();
    screen->edtVideo->setText(video);
    screen->Play();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(video)});
    // A missing file plays nothing.
    screen->edtVideo->setText(outside("sumiu.webm"));
    screen->Play();
    // opened still holds one URL: Play does nothing for a missing file.
    EXPECT_EQ(opened.size(), 1);
    // EscolherPlayer takes the queued file name and writes it to player.ini with Padrao true. A
    // screen built afterwards shows both.
    Questions::setNextFileName("/usr/bin/vlc");
    screen->EscolherPlayer();
    QSettings ini(Folders().AppFolder + "player.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("Player/FullPath").toString(), "/usr/bin/vlc");
    EXPECT_TRUE(ini.value("Player/Padrao").toBool());
    TfrmCoisas again(*registers);
    EXPECT_EQ(again.edtPlayer->text(), "/usr/bin/vlc");
    EXPECT_TRUE(again.chkPlayerPadrao->isChecked());
}

// Two ways make a thing count as lent. Trena carries the lent flag itself. Furadeira is named in
// an open loan's OQ as type, tab, ID in another case, so matching that text ignores case.
TEST_F(ThingsScreen, DeletingIsRefusedWhileTheThingIsLent) {
    Register("Furadeira", "Ferramenta");
    Register("Trena", "Ferramenta");
    Thing("Trena", "Ferramenta")->set_p_Emprestado(true);
    TEmprestimoManager& loans = registers->emprestimos();
    loans.EmprestimoIns();
    loans.p_EmprestimoAtu()->set_p_OQ("FERRAMENTA\tfuradeira");
    for (const char* id : {"Furadeira", "Trena"}) {
        // The messages are cleared on each pass, so each thing must show exactly the one refusal.
        Questions::clearShownTexts();
        Select(id);
        screen->Excluir();
        EXPECT_EQ(Questions::shownTexts(), QStringList{"Esta coisa está emprestada."}) << id;
        EXPECT_TRUE(Thing(id, "Ferramenta")) << id;
    }
    // A returned loan no longer holds the thing.
    loans.p_EmprestimoAtu()->set_p_Devolvido(true);
    Questions::clearShownTexts();
    Select("Furadeira");
    Questions::setNextAnswer(true);
    screen->Excluir();
    EXPECT_FALSE(Thing("Furadeira", "Ferramenta"));
    // A fresh manager reading the data folder confirms the deletion reached disk.
    EXPECT_EQ(TCoisaManager(Folders().DataFolder).coisaFind("Furadeira", "Ferramenta"), -1);
}

TEST_F(ThingsScreen, DeletingAsksAndRemovesOnlyUnsharedFiles) {
    const QString own = Picture(outside("propria.jpg"), 1);
    const QString shared = Picture(outside("comum.jpg"), 2);
    WriteBytes(outside("video.webm"), "video");
    // The video is copied into the photo folder too, so it counts among the thing's files.
    Register("Bicicleta", "Outro", {own, shared}, outside("video.webm"));
    Register("Capacete", "Outro", {shared});
    ASSERT_EQ(PhotoFiles(), (QStringList{"comum.jpg", "propria.jpg", "video.webm"}));
    // "No" to the confirmation keeps everything.
    Select("Bicicleta");
    Questions::setNextAnswer(false);
    screen->Excluir();
    EXPECT_TRUE(Thing("Bicicleta", "Outro"));
    // "Yes", then "Yes" to the files.
    Select("Bicicleta");
    Questions::clearShownTexts();
    // Two answers are queued and consumed in order: yes to deleting the thing, then yes to
    // deleting its files.
    Questions::setNextAnswer(true);
    Questions::setNextAnswer(true);
    screen->Excluir();
    ASSERT_EQ(Questions::shownTexts().size(), 2);
    EXPECT_EQ(Questions::shownTexts()[0], "Excluir a coisa \"Bicicleta\" (Outro)?");
    EXPECT_FALSE(Thing("Bicicleta", "Outro"));
    // propria.jpg and video.webm go; comum.jpg stays because Capacete still lists it.
    EXPECT_EQ(PhotoFiles(), QStringList{"comum.jpg"});
    EXPECT_EQ(screen->gridRows(), (QList<QPair<QString, QString>>{{"Outro", "Capacete"}}));
    TCoisaManager fromDisk(Folders().DataFolder);
    EXPECT_EQ(fromDisk.p_Count(), 1);
    EXPECT_EQ(fromDisk.coisaFind("Capacete", "Outro"), 0);
    EXPECT_EQ(fromDisk.p_coisaAtu()->p_Fotos(), QStringList{fotos("comum.jpg")});
}

TEST_F(ThingsScreen, DeletingWithoutDeletingFilesKeepsThem) {
    Register("Bola", "Outro", {Picture(outside("bola.jpg"))});
    Select("Bola");
    // Yes to deleting the thing, then no to deleting its files, so bola.jpg stays.
    Questions::setNextAnswer(true);
    Questions::setNextAnswer(false);
    screen->Excluir();
    EXPECT_FALSE(Thing("Bola", "Outro"));
    EXPECT_EQ(PhotoFiles(), QStringList{"bola.jpg"});
}
