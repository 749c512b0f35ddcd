/*
 * Converts between a key's stored QVariant and its declared type, for typed reading and for
 * rendering a Key element. A key's setters raise its owner's change flag, and a rename also raises
 * the rename flag, so the owner knows to re-render and reindex. AppendBody either writes the
 * converted value or logs and writes nothing, except for values kept unconverted from reading,
 * which go back out as they were read. TManagerKey::snapshot copies a key into a detached object
 * for key lists.
 */
#include "DocumentKey.h"

#include "LocaleText.h"
#include "LogFile.h"
#include "NameIndex.h"
#include "TextFile.h"

#include <climits>
#include <cmath>

using quillo::KeyTypeWord;

namespace {
constexpr char16_t kUnit[] = u"uKeys";
// GetValue returns this text for multi-line and unknown keys, whose scalar value is not used.
const QString kVazio = QStringLiteral("Vazio");
constexpr QStringView kEol = u"\r\n";

QString typeName(QMetaType t) {
    return QString::fromLatin1(t.name());
}
}  // namespace

namespace quillo {

// Gives the word written in the Tipo attribute. ktUnknow, and any value outside the enum, give
// "Desconhecido", which KeyTypeFromWord reads back as ktUnknow.
QString KeyTypeWord(TKeyType aType) {
    switch (aType) {
        case ktInt:
            return QStringLiteral("Integer");
        case ktString:
            return QStringLiteral("String");
        case ktBool:
            return QStringLiteral("Boolean");
        case ktFloat:
            return QStringLiteral("Float");
        case ktMult:
            return QStringLiteral("Mult");
        case ktUnknow:
            break;
    }
    return QStringLiteral("Desconhecido");
}

TKeyType KeyTypeFromWord(QStringView aWord) {
    // Upper-casing the word, then comparing: only ASCII letters can match these words.
    if (quillo::SameName(aWord, u"BOOLEAN")) return ktBool;
    if (quillo::SameName(aWord, u"MULT")) return ktMult;
    if (quillo::SameName(aWord, u"INTEGER")) return ktInt;
    if (quillo::SameName(aWord, u"FLOAT")) return ktFloat;
    if (quillo::SameName(aWord, u"STRING")) return ktString;
    return ktUnknow;
}

QStringView TrimBlanks(QStringView aText) {
    const QChar* d = aText.data();
    // For example, "\t 12 \r\n" trims to "12". A text made only of blanks brings b up to e and
    // gives an empty view.
    qsizetype b = 0, e = aText.size();
    while (b < e && d[b].unicode() <= 32) ++b;
    while (e > b && d[e - 1].unicode() <= 32) --e;
    return aText.sliced(b, e - b);
}

QStringList BodyLines(const QString& aText) {
    QStringList lines;
    // Each line is copied out as its own string, so the list does not depend on aText staying
    // alive.
    for (QStringView line : SplitLineViews(aText)) lines.append(line.toString());
    return lines;
}

QString TrimBlanks(const QString& aText) {
    const QChar* d = aText.constData();
    qsizetype b = 0, e = aText.size();
    while (b < e && d[b].unicode() <= 32) ++b;
    while (e > b && d[e - 1].unicode() <= 32) --e;
    // When there is nothing to trim, aText itself is returned, and Qt shares it rather than
    // copying it.
    if (b == 0 && e == aText.size()) return aText;
    return aText.mid(b, e - b);
}

QString VariantToText(const QVariant& aValue) {
    switch (aValue.typeId()) {
        case QMetaType::Bool:
            return aValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            return FloatToText(aValue.toDouble());
        case QMetaType::QString:
            return aValue.toString();
        default:
            return aValue.toString();
    }
}

std::optional<int> VariantToInt(const QVariant& aValue) {
    switch (aValue.typeId()) {
        case QMetaType::Int:
            return aValue.toInt();
        case QMetaType::Bool:
            return aValue.toBool() ? 1 : 0;
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: {
            bool ok = false;
            const qlonglong v = aValue.toLongLong(&ok);
            // A 64-bit or unsigned value outside the int range, such as 3000000000, gives nullopt
            // rather than a wrapped number.
            if (!ok || v < INT_MIN || v > INT_MAX) return std::nullopt;
            return int(v);
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            // Whole numbers round half to even, as the stored files always had it.
            const double r = std::nearbyint(aValue.toDouble());
            if (!std::isfinite(r) || r < INT_MIN || r > INT_MAX) return std::nullopt;
            return int(r);
        }
        default: {
            // Text is tried as an integer first. If that fails, it is tried as a float, which
            // re-enters this function as a Double and is rounded like one.
            const QString t = aValue.toString();
            if (auto i = TextToInt(t)) return i;
            if (auto f = TextToFloat(t)) return VariantToInt(*f);
            return std::nullopt;
        }
    }
}

std::optional<bool> VariantToBool(const QVariant& aValue) {
    switch (aValue.typeId()) {
        case QMetaType::Bool:
            return aValue.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return aValue.toLongLong() != 0;
        case QMetaType::Double:
        case QMetaType::Float:
            return aValue.toDouble() != 0.0;
        default: {
            // Text is trimmed and matched to True or False in any case. Otherwise it is tried as a
            // number, where any nonzero value is true, and anything else gives nullopt.
            const QString t = TrimBlanks(aValue.toString());
            if (t.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0) return true;
            if (t.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0) return false;
            if (auto f = TextToFloat(t)) return *f != 0.0;
            return std::nullopt;
        }
    }
}

std::optional<double> VariantToFloat(const QVariant& aValue) {
    switch (aValue.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return aValue.toDouble();
        case QMetaType::Bool:
            return aValue.toBool() ? 1.0 : 0.0;
        default:
            return TextToFloat(aValue.toString());
    }
}

}  // namespace quillo

using namespace quillo;

// A new key starts with the name NoHeader and with the integer 0 as its value.
TIniKey::TIniKey(TKeyType aType) : FNome(NoHeader), FValue(0), FType(aType) {
    SetLogContext(kUnit, u"Create");
}

TIniKey::~TIniKey() {
    SetLogContext(kUnit, u"Destroy", u"FreeAndNil FBody, FValueMult");
}

QStringList& TIniKey::GetValueMult() {
    SetLogContext(kUnit, u"GetValueMult", u"Pegando mult value");
    // The caller gets a writable reference, so the key is marked changed even if the lines are
    // only read.
    changed();
    return FValueMult;
}

void TIniKey::set_p_Nome(const QString& aNome) {
    // The rename flag rises only when the old and new names differ under SameName. The change flag
    // rises on every call.
    if (FRenameFlag && !SameName(aNome, FNome)) *FRenameFlag = true;
    FNome = aNome;
    changed();
}

void TIniKey::set_p_Value(const QVariant& aValue) {
    FValue = aValue;
    // A new value is no longer the raw text from reading. If it fails to convert at render time,
    // it is logged and dropped rather than written back.
    FUnconverted = false;
    changed();
}

void TIniKey::keepUnconverted(const QString& aRawText) {
    FValue = aRawText;
    FUnconverted = true;
    changed();
}

QVariant TIniKey::GetValue() const {
    SetLogContext(kUnit, u"GetValue", u"Pega valor");
    if (FType == ktMult || FType == ktUnknow) return kVazio;
    return FValue;
}

QString TIniKey::AsString() const {
    SetLogContext(kUnit, u"AsString");
    return TrimBlanks(VariantToText(FValue));
}

bool TIniKey::AsBool() const {
    SetLogContext(kUnit, u"AsBool", u"Retornar bool");
    // The declared type decides the result. A ktInt key is true only for "1", a ktString key only
    // for "True" in any case, and a ktBool key for either. Every other type reads false.
    const QString t = AsString();
    switch (FType) {
        case ktInt:
            return t == QLatin1StringView("1");
        case ktString:
            return t == QLatin1StringView("True") || t.toUpper() == QLatin1StringView("TRUE");
        case ktBool:
            return t == QLatin1StringView("True") || t.toUpper() == QLatin1StringView("TRUE") ||
                   t == QLatin1StringView("1");
        default:
            return false;
    }
}

int TIniKey::AsInt() const {
    SetLogContext(kUnit, u"AsInt", u"Erro ao retornar como inteiro");
    switch (FType) {
        case ktInt: {
            // A failed conversion is logged with the key's name and returns -1, which is the same
            // number a stored -1 gives.
            if (auto v = VariantToInt(FValue)) return *v;
            const QString text = AsString();
            // AsString sets its own log context, so this one is set again before the failure is
            // logged.
            SetLogContext(kUnit, u"AsInt", u"Erro ao retornar como inteiro");
            LogFailure(
                QStringLiteral(
                    "Erro de Conversão de tipos: \"%1\" não é um inteiro válido (chave \"%2\")")
                    .arg(text, FNome));
            return -1;
        }
        case ktString:
            // String keys parse their trimmed text and do not log a failure. ktBool keys give 1
            // only for the exact text "True", which is how a bool value renders.
            return TextToInt(AsString()).value_or(-1);
        case ktBool:
            return AsString() == QLatin1StringView("True") ? 1 : 0;
        default:
            return -1;
    }
}

double TIniKey::AsFloat() const {
    SetLogContext(kUnit, u"AsFloat", u"retornar float");
    switch (FType) {
        case ktString:
            // String keys parse their text and give 0.0 on failure. Every type other than ktString
            // and ktFloat gives 0.0 without logging.
            return TextToFloat(AsString()).value_or(0.0);
        case ktFloat: {
            if (auto v = VariantToFloat(FValue)) return *v;
            const QString text = AsString();
            SetLogContext(kUnit, u"AsFloat", u"retornar float");
            LogFailure(
                QStringLiteral(
                    "Erro de Conversão de tipos: \"%1\" não é um número válido (chave \"%2\")")
                    .arg(text, FNome));
            return 0.0;
        }
        default:
            return 0.0;
    }
}

bool TIniKey::AppendBody(QString& aOut) const {
    QString value;
    bool converted = true;
    switch (FType) {
        case ktInt:
            // Int, bool and float keys must convert. String keys always render their text, and
            // multi-line and unknown keys need no scalar value.
            if (auto v = VariantToInt(FValue))
                value = QString::number(*v);
            else
                converted = false;
            break;
        case ktBool:
            if (auto v = VariantToBool(FValue))
                value = *v ? QStringLiteral("True") : QStringLiteral("False");
            else
                converted = false;
            break;
        case ktFloat:
            if (auto v = VariantToFloat(FValue))
                value = FloatToText(*v);
            else
                converted = false;
            break;
        case ktString:
            value = VariantToText(FValue);
            break;
        case ktMult:
        case ktUnknow:
            break;
    }
    if (!converted) {
        // For example, a ktInt key set to a text that neither TextToInt nor TextToFloat accepts
        // logs once here and returns before anything is appended.
        if (!FUnconverted) {
            SetLogContext(kUnit, u"GetBody", u"Montagem do body");
            LogFailure(QStringLiteral(
                           "Erro de Conversão de tipos: chave \"%1\" (%2) com valor \"%3\" (%4) "
                           "deixada fora do texto")
                           .arg(FNome, KeyTypeWord(FType), VariantToText(FValue),
                                typeName(FValue.metaType())));
            return false;
        }
        value = FValue.toString();  // written back exactly as it was read
    }
    aOut += u"    <Key Nome=\"";
    aOut += FNome;
    aOut += u"\" Tipo=\"";
    aOut += KeyTypeWord(FType);
    aOut += u"\">\r\n";
    // Each multi-line entry becomes its own trimmed line. Any other type writes one line indented
    // by six spaces, and that line stays blank for an unknown key.
    if (FType == ktMult) {
        for (const QString& line : FValueMult) {
            aOut += TrimBlanks(QStringView(line));
            aOut += kEol;
        }
    } else {
        aOut += u"      ";
        aOut += TrimBlanks(QStringView(value));
        aOut += kEol;
    }
    aOut += u"    </key>\r\n";
    return true;
}

void TIniKey::GetBody() {
    SetLogContext(kUnit, u"GetBody", u"Montagem do body");
    QString text;
    // The result of AppendBody is ignored. After a failed conversion nothing was appended, and
    // FBody is built from empty text.
    AppendBody(text);
    FBody = BodyLines(text);
}

std::shared_ptr<TManagerKey> TManagerKey::snapshot(TIniKey& aKey) {
    QString value;
    if (aKey.p_Type() == ktMult) {
        // Multi-line values are joined with LF after each line, so ["a","b"] becomes "a\nb\n". The
        // snapshot keeps a plain pointer to the key, which it does not own.
        for (const QString& line : aKey.p_ValueMult()) value += line + u'\n';
    } else {
        value = aKey.AsString();
    }
    return std::make_shared<TManagerKey>(aKey.p_Nome(), value, aKey.p_Type(), &aKey);
}
