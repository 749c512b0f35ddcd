// The small types the whole store shares: key types, sort orders, what a key belongs to, and the
// "None" header that means a key of the section itself.
#pragma once

#include <QString>
#include <QStringView>

enum TKeyType { ktInt = 0, ktString = 1, ktBool = 2, ktFloat = 3, ktMult = 4, ktUnknow = 5 };
enum TTagOrd { toNone = 0, toAsc = 1, toDesc = 2 };
enum TKeyOf { koSection = 0, koHeader = 1, koNone = 2 };

namespace quillo {

// The header name that means "no header": a key of the section itself. Spelled exactly so.
inline const QString NoHeader = QStringLiteral("None");
inline bool IsNoHeader(QStringView aHeader) {
    return aHeader.size() == 4 && aHeader[0] == u'N' && aHeader[1] == u'o' && aHeader[2] == u'n' &&
           aHeader[3] == u'e';
}

// The word a type is written with, and back (by upper-casing; anything else is ktUnknow).
QString KeyTypeWord(TKeyType aType);
TKeyType KeyTypeFromWord(QStringView aWord);

}  // namespace quillo
