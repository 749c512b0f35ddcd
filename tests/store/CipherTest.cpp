/*
 * These tests check the store's two ciphers and their settings. The line cipher turns each line's
 * UTF-8 bytes into upper-case hexadecimal under a numeric key. The field cipher CryptText
 * enciphers in mode "C" or "c" and deciphers in mode "D" or "d", under a text key joined with a
 * suffix. Both take their keys from the process-wide Ciphers() settings, which LoadCipherSettings
 * can replace from an ini file; SettingsGuard puts them back so later tests see the same keys.
 * Known answers pin the field cipher's output so that values already stored keep deciphering.
 */
#include "Ciphers.h"
#include "Exceptions.h"
#include "TestSupport.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::Ciphers;
using quillo::CipherSettings;
using quillo::CryptText;
using quillo::DecodeLine;
using quillo::EncodeLine;
using quillo::IsCipherLine;

namespace {
// Restores the process-wide cipher settings after a test changes them.
struct SettingsGuard {
    // The settings are copied when the guard is built and copied back by its destructor, which
    // also runs when an assertion ends the test early.
    CipherSettings saved = Ciphers();
    ~SettingsGuard() { Ciphers() = saved; }
};
}  // namespace

TEST(LineCipher, EncodesUtf8BytesAsUpperHexAndBack) {
    const quint16 key = Ciphers().lineKey;
    // Empty text encodes to empty hex.
    EXPECT_EQ(EncodeLine("", key), "");
    for (const char* text :
         {"a", "<Manager Quillo Algo Desc=\"Coisas\">", "ação €", "      ", "\t x"}) {
        const QString line = QString::fromUtf8(text);
        const QString hex = EncodeLine(line, key);
        // Each UTF-8 byte gives two hex digits. "ação €" is 6 characters but 10 bytes (ç, ã and €
        // take 2, 2 and 3), so it encodes to 20 digits.
        EXPECT_EQ(hex.size(), line.toUtf8().size() * 2) << text;
        EXPECT_TRUE(IsCipherLine(hex)) << text;
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(DecodeLine(hex, key), line) << text;
        // Decoding accepts lower-case digits as well.
        EXPECT_EQ(DecodeLine(hex.toLower(), key), line) << text;
        // Flipping bits of the key changes the decoded text, which shows the key takes part.
        EXPECT_NE(DecodeLine(hex, quint16(key ^ 0x5A00)), line) << text;
    }
}

TEST(LineCipher, DecodingRules) {
    const quint16 key = Ciphers().lineKey;
    const QString hex = EncodeLine("abc", key);
    EXPECT_EQ(DecodeLine(hex + "F", key), "abc");  // an odd last character is ignored
    EXPECT_EQ(DecodeLine("GG" + hex, key), "");    // any pair that is not hexadecimal
    // The checks reject an empty line, an odd length ("ABC") and a space, and accept lower case.
    EXPECT_FALSE(IsCipherLine(""));
    EXPECT_FALSE(IsCipherLine("ABC"));
    EXPECT_FALSE(IsCipherLine("AB CD"));
    EXPECT_TRUE(IsCipherLine("ab01"));
}

TEST(FieldCipher, EnciphersDifferentlyEachTimeAndDeciphersBack) {
    const QString text = QString::fromUtf8("Senha-Forte ç 123");
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString c = CryptText("C", text, "sufixo");
        // Two extra hex digits come first. "Senha-Forte ç 123" has 17 characters, so the result
        // has 2 + 34 = 36 digits.
        EXPECT_EQ(c.size(), 2 + 2 * text.size());
        EXPECT_EQ(CryptText("d", c, "sufixo"), text);
        EXPECT_EQ(CryptText("D", c.toLower(), "sufixo"), text);
        seen.insert(c);
    }
    // Twenty runs must give at least two different results, because "C" draws its first byte
    // afresh each time.
    EXPECT_GT(seen.size(), 1);
}

// Every code from 1 to 254 must survive a round trip under an empty suffix, the profile suffix,
// the photo suffix and an arbitrary suffix.
TEST(FieldCipher, EveryCodeFrom1To254ComesBack) {
    QString all;
    for (int c = 1; c <= 254; ++c) all.append(QChar(char16_t(c)));
    for (const QString& suffix :
         {QString(), Ciphers().profileSuffix, Ciphers().photoSuffix, QString("joao")})
        EXPECT_EQ(CryptText("D", CryptText("c", all, suffix), suffix), all);
}

TEST(FieldCipher, EmptyTextOtherModesAndDamagedInput) {
    // Empty text stays empty in both directions, and an unknown mode such as "X" gives empty text.
    EXPECT_EQ(CryptText("C", "", ""), "");
    EXPECT_EQ(CryptText("D", "", ""), "");
    EXPECT_EQ(CryptText("X", "abc", ""), "");
    // A single digit, a lone pair and non-hex pairs all throw EConvertError instead of returning
    // text.
    for (const char* bad : {"A", "AB", "ABZZ", "G123"})
        EXPECT_THROW(CryptText("D", bad, ""), EConvertError) << bad;
}

TEST(FieldCipher, KeysComeFromTheSettings) {
    SettingsGuard guard;
    const QString secret = "segredo";
    // This text is enciphered under the default keys, before any file is loaded.
    const QString withDefault = CryptText("C", secret, "");

    QTemporaryDir dir;
    const QString ini = dir.filePath("Cifras.ini");
    // The file replaces both the field key and the line key.
    quillo::test::WriteBytes(ini, "[Cifras]\nChaveCampo=OutraChave123456\nChaveLinha=1234\n");
    QString error;
    ASSERT_TRUE(quillo::LoadCipherSettings(ini, &error)) << error.toStdString();
    EXPECT_EQ(Ciphers().fieldKey, "OutraChave123456");
    EXPECT_EQ(Ciphers().lineKey, 1234);
    // Text enciphered under the old field key no longer deciphers to the secret once the new key
    // is in force.
    EXPECT_NE(CryptText("D", withDefault, ""), secret);
    EXPECT_EQ(CryptText("D", CryptText("C", secret, ""), ""), secret);

    // Both values are rejected, and the error names each of them. The multiplier keeps the value
    // it had before the file was read.
    quillo::test::WriteBytes(ini, "[Cifras]\nMultiplicador=70000\nSufixoFoto=\xC4\x80x\n");
    EXPECT_FALSE(quillo::LoadCipherSettings(ini, &error));
    EXPECT_TRUE(error.contains("Multiplicador"));
    EXPECT_TRUE(error.contains("SufixoFoto"));
    EXPECT_EQ(Ciphers().lineMultiplier, guard.saved.lineMultiplier);

    // A missing settings file is not an error.
    EXPECT_TRUE(quillo::LoadCipherSettings(dir.filePath("absent.ini"), &error));
}

// Values stored by earlier versions must keep deciphering: fixed texts, key suffixes and
// first bytes against their enciphered forms, worked out by hand from the algorithm.
TEST(FieldCipher, KnownAnswers) {
    const struct {
        const char* plain;
        const char* suffix;
        const char* cipher;
    } cases[] = {
        {"Senha1", "", "41DF34F625BEDC"},
        {"ação", "", "002A6313F8"},
        {"pw", "UsuarioPerfil7", "FF3BC3"},
        {"xxxxxxxxxxxxxxxxxxxx", "",
         "7FBC44E81BAB17DD3BE42DE91AA712DC3BF8002CDE"},  // the key wraps
        {"Maria ", "Maria ", "1016062CEF69BA"},
    };
    for (const auto& c : cases) {
        const QString plain = QString::fromUtf8(c.plain);
        const QString cipher = QString::fromLatin1(c.cipher);
        EXPECT_EQ(CryptText("D", cipher, c.suffix), plain) << c.cipher;
        EXPECT_EQ(CryptText("d", cipher.toLower(), c.suffix), plain) << c.cipher;
        // "C" draws its first byte; every result that starts with the same byte is the same.
        QString drawn;
        // The loop draws up to 20000 times until the first byte matches the known one. If it never
        // matches, `drawn` differs from the expected text and the check fails.
        for (int i = 0; i < 20000 && !drawn.startsWith(cipher.left(2)); ++i)
            drawn = CryptText("C", plain, c.suffix);
        EXPECT_EQ(drawn, cipher) << c.plain;
    }
}
