#include "DocTool.h"

#include "LocaleText.h"
#include "TextFile.h"
#include "uException.h"
#include "uManager.h"
#include "uMyEncrypt.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

constexpr int kDone = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "uso: quillo-doc render ARQUIVO [DESC]\n"
    "     quillo-doc get ARQUIVO SEÇÃO CABEÇALHO CHAVE\n"
    "     quillo-doc set ARQUIVO SEÇÃO CABEÇALHO CHAVE TIPO VALOR\n"
    "     quillo-doc tree ARQUIVO\n"
    "     quillo-doc crypt C|D TEXTO [SUFIXO]\n"
    "     quillo-doc line-encode TEXTO\n"
    "     quillo-doc line-decode HEX\n"
    "CABEÇALHO \"None\" indica uma chave da própria seção; TIPO: Integer, String, Boolean ou "
    "Float.";

DocToolResult fail(int code, const QString& message) {
    return {code, {}, message};
}
DocToolResult usage(const QString& why = {}) {
    return fail(kUsage, (why.isEmpty() ? QString() : why + u'\n') + QString::fromUtf8(kUsageText));
}

std::unique_ptr<TIniManager> openDocument(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    return std::make_unique<TIniManager>(info.absolutePath(), base, ext);
}

DocToolResult requireReadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return fail(kUsage, QStringLiteral("Arquivo não encontrado: %1").arg(path));
    if (!info.isFile() || !info.isReadable())
        return fail(kUsage, QStringLiteral("Não foi possível ler o arquivo: %1").arg(path));
    return {};
}

DocToolResult render(const QStringList& a) {
    if (a.size() < 2 || a.size() > 3) return usage();
    if (auto r = requireReadable(a[1]); !r.err.isEmpty()) return r;
    auto doc = openDocument(a[1]);
    const QString desc = a.size() == 3 ? a[2] : doc->p_Desc();
    doc->GetBody(desc, toNone, toNone);
    return {kDone, quillo::EncodeTextLines(doc->p_Body()), {}};
}

DocToolResult get(const QStringList& a) {
    if (a.size() != 5) return usage();
    if (auto r = requireReadable(a[1]); !r.err.isEmpty()) return r;
    auto doc = openDocument(a[1]);
    if (!doc->GetSection(a[2])) return {kNotFound, {}, {}};
    TIniKey* key = doc->p_Section()->ReadKey(a[4], a[3]);
    if (!key) return {kNotFound, {}, {}};
    return {kDone, (key->AsString() + u'\n').toUtf8(), {}};
}

DocToolResult set(const QStringList& a) {
    if (a.size() != 7) return usage();
    const QString& path = a[1];
    const QString typeWord = a[5];
    const QString& text = a[6];
    const TKeyType type = KeyTypeFromWord(typeWord);
    QVariant value;
    switch (type) {
        case ktInt:
            if (auto v = quillo::TextToInt(text)) value = *v;
            break;
        case ktFloat:
            if (auto v = quillo::TextToFloat(text)) value = *v;
            break;
        case ktBool:
            if (text.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0 ||
                text == QLatin1StringView("1"))
                value = true;
            else if (text.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0 ||
                     text == QLatin1StringView("0"))
                value = false;
            break;
        case ktString:
            value = text;
            break;
        default:
            return usage(QStringLiteral("Tipo inválido: %1").arg(typeWord));
    }
    if (!value.isValid())
        return fail(
            kUsage,
            QStringLiteral("Valor inválido para o tipo %1: %2").arg(KeyTypeWord(type), text));

    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(kUsage, QStringLiteral("Não é um arquivo: %1").arg(path));
    if (!info.absoluteDir().exists())
        return fail(kUsage, QStringLiteral("Pasta não encontrada: %1").arg(info.absolutePath()));
    auto doc = openDocument(path);
    doc->WriteKey(a[2], a[4], value, type, a[3]);

    // A key of the section keeps the type it had; refuse a value that would then be left
    // out of the file instead of silently losing the key.
    TIniSection* section = doc->p_Section();
    TIniKey* written = section->ReadKey(a[4], a[3]);
    QString probe;
    if (!written || !written->AppendBody(probe))
        return fail(kUsage, QStringLiteral(
                                "O valor \"%1\" não converte para o tipo da chave existente (%2)")
                                .arg(text, written ? KeyTypeWord(written->p_Type()) : typeWord));

    const QString desc = doc->p_Desc().isEmpty() ? doc->p_FileName() : doc->p_Desc();
    if (!doc->Save(desc, toNone, toNone))
        return fail(kUsage, QStringLiteral("Não foi possível gravar o arquivo: %1").arg(path));
    return {};
}

QString typeTag(const TIniKey& key) {
    return KeyTypeWord(key.p_Type());
}

DocToolResult tree(const QStringList& a) {
    if (a.size() != 2) return usage();
    if (auto r = requireReadable(a[1]); !r.err.isEmpty()) return r;
    auto doc = openDocument(a[1]);
    QString out;
    auto keyLine = [&](const TIniKey& key, int indent) {
        out += QString(indent, u' ') +
               QStringLiteral("Chave \"%1\" (%2)").arg(key.p_Nome(), typeTag(key));
        if (key.p_KeepsUnconverted()) out += QStringLiteral(" [valor não convertido]");
        out += u'\n';
    };
    out += QStringLiteral("Documento \"%1\"\n").arg(doc->p_Desc());
    for (const auto& section : doc->p_Sections()) {
        out += QStringLiteral("  Seção \"%1\"\n").arg(section->p_Nome());
        for (const auto& key : section->keys()) keyLine(*key, 4);
        for (const auto& header : section->headers()) {
            out += QStringLiteral("    Cabeçalho \"%1\"\n").arg(header->p_Nome());
            for (const auto& key : header->keys()) keyLine(*key, 6);
        }
    }
    return {kDone, out.toUtf8(), {}};
}

DocToolResult crypt(const QStringList& a) {
    if (a.size() < 3 || a.size() > 4) return usage();
    const QString mode = a[1];
    if (mode.compare(QLatin1StringView("C"), Qt::CaseInsensitive) != 0 &&
        mode.compare(QLatin1StringView("D"), Qt::CaseInsensitive) != 0)
        return usage(QStringLiteral("Modo inválido: %1").arg(mode));
    try {
        const QString r = CryptText(mode, a[2], a.size() == 4 ? a[3] : QString());
        return {kDone, (r + u'\n').toUtf8(), {}};
    } catch (const Exception& e) {
        return fail(kUsage, QStringLiteral("Texto cifrado inválido: %1").arg(e.message()));
    }
}

DocToolResult lineEncode(const QStringList& a) {
    if (a.size() != 2) return usage();
    return {kDone, (EncodeLine(a[1], quillo::Ciphers().lineKey) + u'\n').toUtf8(), {}};
}

DocToolResult lineDecode(const QStringList& a) {
    if (a.size() != 2) return usage();
    if (!a[1].isEmpty() && !IsCipherLine(a[1].size() % 2 ? a[1].chopped(1) : a[1]))
        return fail(kUsage, QStringLiteral("Texto hexadecimal inválido: %1").arg(a[1]));
    return {kDone, (DecodeLine(a[1], quillo::Ciphers().lineKey) + u'\n').toUtf8(), {}};
}

}  // namespace

DocToolResult RunDocTool(const QStringList& args) {
    if (args.isEmpty()) return usage();
    const QString& command = args.first();
    if (command == QLatin1StringView("render")) return render(args);
    if (command == QLatin1StringView("get")) return get(args);
    if (command == QLatin1StringView("set")) return set(args);
    if (command == QLatin1StringView("tree")) return tree(args);
    if (command == QLatin1StringView("crypt")) return crypt(args);
    if (command == QLatin1StringView("line-encode")) return lineEncode(args);
    if (command == QLatin1StringView("line-decode")) return lineDecode(args);
    return usage(QStringLiteral("Comando desconhecido: %1").arg(command));
}
