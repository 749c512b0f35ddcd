/*
 * Plugs a custom INI reader and writer into QSettings for files shared with the Windows program.
 * ReadIni decodes the bytes with DecodeIni and turns "[Section]" and "Key=Value" lines into the
 * flat map QSettings expects, with "Section/Key" names and General keys left bare. WriteIni does
 * the reverse and encodes the result through EncodeText. WindowsIniFormat registers the pair once
 * and returns the same format on every call.
 */
#include "WindowsIni.h"

#include "TextFile.h"

#include <QIODevice>
#include <QStringDecoder>

namespace quillo {

namespace {

// Without a BOM, a stateless UTF-8 decode is tried first. Any invalid sequence, such as a lone
// 0xE7 byte for "ç" in Windows-1252, falls back to DecodeText, which reads BOM-less bytes as
// Windows-1252. Pure ASCII decodes the same either way.
QString DecodeIni(const QByteArray& aBytes) {
    // A BOM says what it is; otherwise UTF-8 when the bytes are valid UTF-8, else Windows-1252.
    if (aBytes.startsWith("\xEF\xBB\xBF") || aBytes.startsWith("\xFF\xFE") ||
        aBytes.startsWith("\xFE\xFF"))
        return DecodeText(aBytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(aBytes);
    if (!utf8.hasError()) return text;
    return DecodeText(aBytes);
}

bool ReadIni(QIODevice& aDevice, QSettings::SettingsMap& aMap) {
    const QString text = DecodeIni(aDevice.readAll());
    QString section;
    for (const QStringView raw : SplitLineViews(text)) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toString();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" and lines whose key would be empty because the "=" comes first.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toString();
        QString value = line.mid(eq + 1).toString();
        // Values that Qt's own INI writer quoted (files of earlier versions).
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2)
                        .replace(QStringLiteral("\\\""), QStringLiteral("\""));
        // Keys of an empty section or of "General" (in any letter case) stay bare. The map
        // replaces a repeated key, so the last line wins.
        aMap.insert(
            section.isEmpty() || section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
                ? key
                : section + u'/' + key,
            value);
    }
    return true;
}

QString ValueText(const QVariant& aValue) {
    if (aValue.typeId() == QMetaType::Bool)
        return aValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A list is written as one comma-separated text and is read back as a single string.
    if (aValue.typeId() == QMetaType::QStringList)
        return aValue.toStringList().join(QStringLiteral(", "));
    return aValue.toString();
}

bool WriteIni(QIODevice& aDevice, const QSettings::SettingsMap& aMap) {
    QString text;
    // This sentinel matches no group, so the first key always writes a header and no blank line
    // comes before it.
    QString section = QStringLiteral("\x01");  // none yet
    for (auto it = aMap.begin(); it != aMap.end(); ++it) {
        // Only the first slash splits: "A/b/c" goes under [A] as key "b/c".
        const qsizetype slash = it.key().indexOf(u'/');
        const QString group = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        if (group != section) {
            if (section != QLatin1String("\x01")) text += QStringLiteral("\r\n");
            text += u'[' + group + QStringLiteral("]\r\n");
            section = group;
        }
        // A value is one line: line breaks would open keys of their own.
        QString value = ValueText(it.value());
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        text += key + u'=' + value + QStringLiteral("\r\n");
    }
    const QByteArray bytes = EncodeText(text);
    return aDevice.write(bytes) == bytes.size();
}

}  // namespace

QSettings::Format WindowsIniFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), ReadIni, WriteIni, Qt::CaseInsensitive);
    return format;
}

}  // namespace quillo
