/*
 * Tests TRecadoManager, a register of messages matched by title ignoring case and saved in a
 * "<name>.Recado" file in a folder. The first test saves a register and reopens it. It checks that
 * fields, the read flag and multi-line text survive, and that Save(false) leaves read messages out
 * of the file. The other tests load hand-written files whose keys are missing or whose section
 * name differs from the title key, and check the defaults and lookups that follow.
 */
#include "Messages.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::test::LogCapture;
using quillo::test::WriteBytes;

TEST(Recados, TitlesIgnoreCaseAndReadMessagesAreKeptOnlyWhenAsked) {
    QTemporaryDir dir;
    LogCapture log;
    {
        // The first argument names the file, and the second gives the folder it is read from and
        // saved to.
        TRecadoManager reg("Recado Manager", dir.path());
        reg.RecadoIns("Ligar para Ana");
        reg.p_RecadoAtu()->set_p_PQuem("ana");
        reg.p_RecadoAtu()->set_p_email("ana@mail.com");
        reg.p_RecadoAtu()->set_p_DoCadastro(riMisto);
        reg.p_RecadoAtu()->p_Recado() << "sobre o livro"
                                      << ""
                                      << "urgente";
        // A title equal ignoring case adds nothing.
        reg.RecadoIns("LIGAR PARA ANA");
        EXPECT_EQ(reg.p_Count(), 1);
        reg.RecadoIns("Pagar Bruno");
        reg.p_RecadoAtu()->set_p_email("bruno@mail.com");
        reg.RecadoIns("Apagado");
        // The message is deleted before the save, so only two are written.
        reg.RecadoDelete("apagado", true);
        reg.RecadoRead("pagar bruno");
        // Save(true) keeps read messages, so "Pagar Bruno" marked by RecadoRead is written with
        // its read flag.
        ASSERT_TRUE(reg.Save(true));
    }
    TRecadoManager reg("Recado Manager", dir.path());
    ASSERT_EQ(reg.p_Count(), 2);
    ASSERT_GE(reg.RecadoFind("ligar para ana"), 0);
    EXPECT_EQ(reg.p_RecadoAtu()->p_email(), "ana@mail.com");
    EXPECT_EQ(reg.p_RecadoAtu()->p_DoCadastro(), riMisto);
    EXPECT_EQ(reg.p_RecadoAtu()->p_Recado(), (QStringList{"sobre o livro", "", "urgente"}));
    EXPECT_FALSE(reg.p_RecadoAtu()->p_Lido());
    ASSERT_GE(reg.RecadoFind("Pagar Bruno"), 0);
    EXPECT_EQ(reg.p_RecadoAtu()->p_email(), "bruno@mail.com");
    EXPECT_TRUE(reg.p_RecadoAtu()->p_Lido());

    QStringList sent;
    reg.set_p_OnSendMail([&](const QString& t) { sent << t; });
    // The hook receives the stored title; an unknown title calls nothing.
    reg.RecadoSendMail("PAGAR BRUNO");
    reg.RecadoSendMail("nada");
    EXPECT_EQ(sent, QStringList{"Pagar Bruno"});
    int all = 0;
    reg.set_p_OnFindAll([&] { ++all; });
    // The hook runs once per message.
    reg.RecadoFindAll();
    EXPECT_EQ(all, 2);

    ASSERT_TRUE(reg.Save(false));  // read messages leave the document
    // reload reads the file again, which no longer holds the read message.
    reg.reload();
    EXPECT_EQ(reg.p_Count(), 1);
    EXPECT_EQ(reg.RecadoFind("Pagar Bruno"), -1);
    EXPECT_EQ(log.lines().size(), 0);
}

TEST(Recados, AMessageWithoutLidoIsUnread) {
    QTemporaryDir dir;
    LogCapture log;
    // The file holds one section with only a Titulo key, in the register's CRLF layout and closed
    // by a Manager tag.
    WriteBytes(
        dir.filePath("Recado Manager.Recado"),
        "<Section Nome=\"Oi\">\r\n<Key Nome=\"Titulo\" Tipo=\"String\">\r\n      Oi\r\n</key>\r\n"
        "</Section>\r\n</Manager>\r\n");
    TRecadoManager reg("Recado Manager", dir.path());
    ASSERT_EQ(reg.RecadoFind("oi"), 0);
    EXPECT_FALSE(reg.p_RecadoAtu()->p_Lido());
    EXPECT_EQ(reg.p_RecadoAtu()->p_DoCadastro(), riNone);
    // Each missing key is logged once, with the count of messages lacking it and their names.
    EXPECT_EQ(log.count("1 recado sem a chave Pquem: \"Oi\""), 1);
}

TEST(Recados, AMessageIsFoundByItsTitleEvenWhenItsSectionSaysOtherwise) {
    QTemporaryDir dir;
    LogCapture log;
    // The Titulo key, not the section name, gives the title. "novo" finds it, "Velho" does not,
    // and inserting "NOVO" matches the existing message.
    WriteBytes(dir.filePath("Recado Manager.Recado"),
               "<Section Nome=\"Velho\">\r\n<Key Nome=\"Titulo\" Tipo=\"String\">\r\n      "
               "Novo\r\n</key>\r\n"
               "</Section>\r\n</Manager>\r\n");
    TRecadoManager reg("Recado Manager", dir.path());
    ASSERT_EQ(reg.RecadoFind("novo"), 0);
    EXPECT_EQ(reg.RecadoFind("Velho"), -1);
    reg.RecadoIns("NOVO");
    EXPECT_EQ(reg.p_Count(), 1);
    ASSERT_TRUE(reg.Save(true));
    reg.reload();
    ASSERT_EQ(reg.p_Count(), 1);
    EXPECT_EQ(reg.RecadoFind("Novo"), 0);
}
