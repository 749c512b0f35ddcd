/*
 * These tests cover NameIndex, which maps names to positions and answers the first or last
 * position of a name. It folds the case of ASCII letters only, and the rules are the same whether
 * the index scans or hashes.
 */
#include "NameIndex.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using quillo::NameIndex;

TEST(NameIndex, FirstAndLastMatchBelowAndAboveTheScanLimit) {
    // The same rules hold while the index scans (few names) and once it hashes (many).
    for (int count : {5, 8, 9, 300}) {
        SCOPED_TRACE(count);
        NameIndex index;
        QStringList names;
        // Using count/2+1 distinct names forces repeats. With 9 names the values cycle over 5, so
        // "nome 0" sits at positions 0 and 5.
        for (int i = 0; i < count; ++i) names << QString("nome %1").arg(i % (count / 2 + 1));
        for (int i = 0; i < count; ++i) index.add(names[i], i);
        for (int i = 0; i < count; ++i) {
            const QString upper = names[i].toUpper();
            EXPECT_EQ(index.first(upper), names.indexOf(names[i]));
            EXPECT_EQ(index.last(upper), names.lastIndexOf(names[i]));
        }
        EXPECT_EQ(index.first(u"ausente"), -1);
        EXPECT_EQ(index.last(u"ausente"), -1);
        // firstOrAdd returns the existing first position. For a new name it adds the name at the
        // given position and returns -1.
        EXPECT_EQ(index.firstOrAdd("NOME 0", count), 0);
        EXPECT_EQ(index.firstOrAdd("novo", count), -1);
        EXPECT_EQ(index.first(u"NOVO"), count);
    }
}

TEST(NameIndex, OnlyAsciiLettersFoldCase) {
    NameIndex index;
    index.add(QString::fromUtf8("ação"), 0);
    EXPECT_EQ(index.first(QString::fromUtf8("AçãO")), 0);
    // "ç" and "ã" are not ASCII, so their upper-case forms do not match.
    EXPECT_EQ(index.first(QString::fromUtf8("AÇÃO")), -1);
    index.clear();
    EXPECT_EQ(index.first(QString::fromUtf8("ação")), -1);
}
