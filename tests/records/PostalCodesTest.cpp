/*
 * Tests TCepManager over a folder of postal-code files. `setUFbyCEP` maps a code's first five
 * digits to a state through cep_log_index.cep and uf.cep, opening that state's file. `findByCEP`
 * then searches the file by halving, and `findByRua` scans streets under pause and stop control.
 * Both report each hit through an `OnFind` callback and progress through `OnSearch`, and leave
 * their outcome in `p_FindRes`. The state must be set before searching, and a code whose prefix
 * maps to no state opens nothing.
 */
#include "PostalCodes.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::CepField;

using quillo::test::LogCapture;
using quillo::test::WriteBytes;

namespace {
// The source directory comes from a build-time macro, so these tests read the shipped data files.
const QString kShipped = QStringLiteral(QUILLO_SOURCE_DIR "/data/cep");
}

TEST(Cep, LookupByCodeWithOrWithoutHyphen) {
    TCepManager cep(kShipped);
    for (const char* code : {"01310100", "01310-100"}) {
        cep.setUFbyCEP(code);
        EXPECT_EQ(cep.p_UF(), "SP");
        EXPECT_EQ(cep.p_UFExt(), QString::fromUtf8("São Paulo"));
        // Setting the state alone searches nothing, so the result stays frNone.
        EXPECT_EQ(cep.p_FindRes(), frNone);
        QStringList found;
        QList<int> probes;
        // The callbacks are set after the state is chosen, on that state's file object.
        cep.p_CepFileX()->p_CEP()->set_p_OnFind([&](const QString& l) { found << l; });
        cep.p_CepFileX()->p_CEP()->set_p_OnSearch([&](int i, int) { probes << i; });
        cep.findByCEP(code);
        EXPECT_EQ(cep.p_FindRes(), frEncontrado) << code;
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(CepField(found[0], 3), "Paulista");
        EXPECT_EQ(CepField(found[0], 2), QString::fromUtf8("São Paulo"));
        EXPECT_LE(probes.size(), 3);  // halving, not scanning
    }
    // Both spellings reach the same state, and its file is not opened a second time.
    EXPECT_EQ(cep.p_CepFileCount(), 1);  // the state is opened once

    cep.setUFbyCEP("70150900");
    EXPECT_EQ(cep.p_UF(), "DF");
    cep.findByCEP("70150-900");
    EXPECT_EQ(cep.p_FindRes(), frEncontrado);
    // Same prefix and state, but a code absent from the file gives frNaoEncontrado.
    cep.findByCEP("70150-901");
    EXPECT_EQ(cep.p_FindRes(), frNaoEncontrado);
}

TEST(Cep, UnknownPrefixSearchesNothing) {
    QTemporaryDir dir;
    // The index lists only the prefix 01000, so 99999-999 maps to "None", and no state file is
    // opened or searched.
    WriteBytes(dir.filePath("cep_log_index.cep"), "01000\tSP\r\n");
    WriteBytes(dir.filePath("uf.cep"), "SP\tSão Paulo\r\n");
    WriteBytes(dir.filePath("cep_unico.cep"), "");
    TCepManager cep(dir.path());
    cep.setUFbyCEP("99999-999");
    EXPECT_EQ(cep.p_UF(), "None");
    cep.findByCEP("99999-999");
    EXPECT_EQ(cep.p_FindRes(), frNone);
    EXPECT_EQ(cep.p_CepFileCount(), 0);
}

TEST(Cep, StreetSearchCanBePausedAndStopped) {
    TCepManager cep(kShipped);
    cep.setUFByLogra("sp");
    TRuaFile* rua = cep.p_CepFileX()->p_Rua();
    QStringList found;
    rua->set_p_OnFind([&](const QString& l) { found << l; });
    int messages = 0;
    rua->set_p_ProcessMessages([&] {
        // The search loop calls ProcessMessages while paused. On the third call the status returns
        // to playing, and the scan goes on to find both lines.
        if (++messages == 3) rua->set_p_StatusPlay(plPlaying);  // the user resumes
    });
    rua->set_p_OnSearch([&](int i, int) {
        // Pausing on the first probe forces the loop to wait.
        if (i == 0) rua->set_p_StatusPlay(plPaused);
    });
    cep.findByRua("paulista");
    EXPECT_EQ(cep.p_FindRes(), frEncontrado);
    EXPECT_EQ(found.size(), 2);
    EXPECT_GE(messages, 3);
    EXPECT_EQ(rua->p_StatusPlay(), plStoped);

    found.clear();
    // Stopping at the first probe ends the scan with no hits, which reads as frNaoEncontrado.
    rua->set_p_OnSearch([&](int, int) { rua->set_p_StatusPlay(plStoped); });
    cep.findByRua("paulista");
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(cep.p_FindRes(), frNaoEncontrado);
}

TEST(Cep, ApostrophesUnsortedFilesAndMissingFiles) {
    QTemporaryDir dir;
    LogCapture log;
    // Apostrophes around fields are stripped, so the quoted 'SP' matches plain SP.
    WriteBytes(dir.filePath("cep_log_index.cep"), "'01000'\t'SP'\r\n");
    WriteBytes(dir.filePath("uf.cep"), "'SP'\t'S\xE3o Paulo'\r\n");
    // Not sorted by code: a halving search may miss a code that is there.
    WriteBytes(dir.filePath("sp.cep"),
               "'01000-300'\tA\tR1\tB\tRua\r\n'01000-100'\tA\tR2\tB\tRua\r\n"
               "'01000-200'\tA\tR3\tB\tRua\r\n");
    TCepManager cep(dir.path());  // cep_unico.cep is missing: logged, not fatal
    EXPECT_EQ(log.count("cep_unico.cep (arquivo ausente)"), 1);
    cep.setUFbyCEP("01000300");
    EXPECT_EQ(cep.p_UF(), "SP");
    EXPECT_EQ(cep.p_UFExt(), QString::fromUtf8("São Paulo"));
    // Halving probes the middle line first, 01000-200, and finds it there. For 01000-300 the probe
    // sees a larger code and moves to the later half, which holds only 01000-100, so the search
    // misses.
    cep.findByCEP("01000-200");
    EXPECT_EQ(cep.p_FindRes(), frEncontrado);  // the middle line
    cep.findByCEP("01000-300");
    EXPECT_EQ(cep.p_FindRes(), frNaoEncontrado);  // present, but out of order
}

TEST(Cep, ImportScriptBuildsFilesTheDirectoryReads) {
    QTemporaryDir dir;
    // The import accepts a lower-case state and a code without hyphen, and drops the four-digit
    // code.
    WriteBytes(dir.filePath("full.csv"),
               "cep,tipo,logradouro,bairro,cidade,uf\n"
               "80020-310,Rua,XV de Novembro,Centro,Curitiba,PR\n"
               "80010000,Rua,Barão do Rio Branco,Centro,Curitiba,pr\n"
               "1234,Rua,Ruim,Centro,Curitiba,PR\n");
    QProcess p;
    // Needs python3 at that path, and runs the import script on the CSV to write the output
    // folder.
    p.start("/usr/bin/python3", {QUILLO_SOURCE_DIR "/scripts/cep-import", dir.filePath("full.csv"),
                                 dir.filePath("out")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    TCepManager cep(dir.filePath("out"));
    cep.setUFbyCEP("80010000");
    EXPECT_EQ(cep.p_UF(), "PR");
    cep.findByCEP("80010000");
    EXPECT_EQ(cep.p_FindRes(), frEncontrado);
    // Two of three CSV rows survive.
    EXPECT_EQ(cep.p_CepFileX()->p_CEP()->content().size(), 2);  // the damaged code is left out
    EXPECT_EQ(CepField(cep.p_CepFileX()->p_CEP()->p_Line(), 3),
              QString::fromUtf8("Barão do Rio Branco"));
}

TEST(Cep, EmptyOrShortCodesAndShortStreetSearchesFindNothing) {
    LogCapture log;
    TCepManager cep(kShipped);
    // Each code is of wrong length, lacks digits, or misplaces the hyphen, so no prefix is found.
    for (const char* code :
         {"", "0", "0131", "01310", "01310-", "0131010", "01310-1000", "abcde-fgh", "-"}) {
        cep.setUFbyCEP(code);
        EXPECT_EQ(cep.p_UF(), "None") << code;
        cep.findByCEP(code);
        EXPECT_NE(cep.p_FindRes(), frEncontrado) << code;
    }
    EXPECT_EQ(cep.p_CepFileCount(), 0);  // no state was opened
    // Searching a state's file directly with such a code finds nothing either.
    cep.setUFbyCEP("01310100");
    QStringList found;
    cep.p_CepFileX()->p_CEP()->set_p_OnFind([&](const QString& l) { found << l; });
    for (const char* code : {"", "01310", "-"}) {
        // Calling the state file directly skips the manager's checks on the code.
        cep.p_CepFileX()->p_CEP()->findByCEP(code);
        EXPECT_EQ(cep.p_CepFileX()->p_CEP()->p_FindRes(), frNaoEncontrado) << code;
    }
    EXPECT_TRUE(found.isEmpty());

    cep.setUFByLogra("SP");
    TRuaFile* rua = cep.p_CepFileX()->p_Rua();
    rua->set_p_OnFind([&](const QString& l) { found << l; });
    // Under three characters once spaces are trimmed, a street search ends stopped with nothing
    // found.
    for (const char* street : {"", "  ", "Pa", " a "}) {
        cep.findByRua(street);
        EXPECT_EQ(cep.p_FindRes(), frNaoEncontrado) << street;
        EXPECT_EQ(rua->p_StatusPlay(), plStoped);
    }
    EXPECT_TRUE(found.isEmpty());
    cep.findByRua("Pau");  // three characters are enough
    EXPECT_EQ(cep.p_FindRes(), frEncontrado);
}
