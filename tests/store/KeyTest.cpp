/*
 * These tests cover TIniKey, a single typed key of a document. They check its defaults, how its
 * value reads as a string, bool, int or float under each declared type, how it renders to body
 * lines, and how TManagerKey::snapshot copies it. LogCapture gathers the log so failed conversions
 * can be counted.
 */
#include "DocumentKey.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using quillo::test::LogCapture;

TEST(Key, NewKeyDefaults) {
    TIniKey key(ktString);
    // A new key is named "None" and holds 0, whatever type it is declared with.
    EXPECT_EQ(key.p_Nome(), "None");
    EXPECT_EQ(key.p_Value(), QVariant(0));
    EXPECT_FALSE(key.p_Deleted());
    EXPECT_TRUE(key.p_ValueMult().isEmpty());
}

TEST(Key, TypedReadingsFollowTheDeclaredType) {
    LogCapture log;
    // Read off the rows: under ktInt only 1 reads as true, and 7 does not. Under ktString only
    // "True" or "true" (after trimming) is true, and "1" is not. A decimal needs a comma, so "2.5"
    // reads as 0.0, and a float renders as "2,5". A failed int reading gives -1. Under ktBool, "1"
    // reads as true but as the int 0.
    const struct {
        const char* name;
        TKeyType type;
        QVariant value;
        const char* asString;
        bool asBool;
        int asInt;
        double asFloat;
    } cases[] = {
        {"int one", ktInt, 1, "1", true, 1, 0.0},
        {"int seven", ktInt, 7, "7", false, 7, 0.0},
        {"int from text", ktInt, QString(" 12 "), "12", false, 12, 0.0},
        {"int damaged", ktInt, QString("x"), "x", false, -1, 0.0},
        {"string True", ktString, QString(" True "), "True", true, -1, 0.0},
        {"string true", ktString, QString("true"), "true", true, -1, 0.0},
        {"string one", ktString, QString("1"), "1", false, 1, 1.0},
        {"string decimal", ktString, QString("2,5"), "2,5", false, -1, 2.5},
        {"string foreign decimal", ktString, QString("2.5"), "2.5", false, -1, 0.0},
        {"bool true", ktBool, true, "True", true, 1, 0.0},
        {"bool from one", ktBool, QString("1"), "1", true, 0, 0.0},
        {"bool false", ktBool, false, "False", false, 0, 0.0},
        {"float", ktFloat, 2.5, "2,5", false, -1, 2.5},
        {"float from text", ktFloat, QString("0,75"), "0,75", false, -1, 0.75},
        {"float damaged", ktFloat, QString("abc"), "abc", false, -1, 0.0},
        {"mult", ktMult, 0, "0", false, -1, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIniKey key(c.type);
        key.set_p_Value(c.value);
        EXPECT_EQ(key.AsString(), QString::fromUtf8(c.asString));
        EXPECT_EQ(key.AsBool(), c.asBool);
        EXPECT_EQ(key.AsInt(), c.asInt);
        EXPECT_DOUBLE_EQ(key.AsFloat(), c.asFloat);
    }
    // Failures inside a typed reading are logged with their context.
    EXPECT_EQ(log.count("uKeys - AsInt - Erro ao retornar como inteiro : "), 1);
    EXPECT_EQ(log.count("uKeys - AsFloat - retornar float : "), 1);
}

TEST(Key, MultiLineAndUnknownKeysHaveNoScalarValue) {
    // Multi-line and unknown keys report "Vazio" whatever value was set. A scalar key returns its
    // own value.
    for (TKeyType t : {ktMult, ktUnknow}) {
        TIniKey key(t);
        key.set_p_Value(5);
        EXPECT_EQ(key.GetValue(), QVariant(QString("Vazio")));
    }
    TIniKey scalar(ktInt);
    scalar.set_p_Value(5);
    EXPECT_EQ(scalar.GetValue(), QVariant(5));
}

TEST(Key, BodyRendersTheValueOrNothing) {
    LogCapture log;
    TIniKey key(ktInt);
    key.set_p_Nome("Conta");
    key.set_p_Value(QString("12"));
    // GetBody fills p_Body with the opening tag indented four spaces, the value indented six, and
    // a lower-case closing tag.
    key.GetBody();
    EXPECT_EQ(key.p_Body(),
              (QStringList{"    <Key Nome=\"Conta\" Tipo=\"Integer\">", "      12", "    </key>"}));

    key.set_p_Value(QString("doze"));
    // An Integer key holding "doze" renders no lines at all, and the failure is logged once.
    key.GetBody();
    EXPECT_TRUE(key.p_Body().isEmpty());
    EXPECT_EQ(log.count("uKeys - GetBody - Montagem do body : "), 1);
}

TEST(Key, SnapshotCopiesNameValueAndType) {
    TIniKey key(ktMult);
    key.set_p_Nome("Partes");
    key.GetValueMult() << "a"
                       << ""
                       << "b";
    // The snapshot joins the lines, each ending in a newline, so "a", "" and "b" become
    // "a\n\nb\n". It keeps a pointer back to the source key.
    const auto snap = TManagerKey::snapshot(key);
    EXPECT_EQ(snap->p_Nome(), "Partes");
    EXPECT_EQ(snap->p_Value(), "a\n\nb\n");
    EXPECT_EQ(snap->p_Tipo(), ktMult);
    EXPECT_EQ(snap->p_MyKey(), &key);
}
