/*
 * Serializes TInterApp to the fixed little-endian layout described in its header and parses it
 * back. encode writes the six fixed fields, then the title's UTF-8 byte count and bytes. decode
 * accepts a block only when its length matches the stated title exactly and the title is valid
 * UTF-8.
 */
#include "InterAppMessage.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {
// 4 + 4 + 1 + 4 + 4 + 4 bytes; the title count starts at this offset.
constexpr int kFixed = 21;
constexpr quint32 kMaxTitle = 4096;

void put32(QByteArray& aOut, quint32 aValue) {
    char b[4];
    qToLittleEndian(aValue, b);
    aOut.append(b, 4);
}
quint32 get32(const QByteArray& aIn, int aAt) {
    return qFromLittleEndian<quint32>(aIn.constData() + aAt);
}
}  // namespace

QByteArray TInterApp::encode() const {
    QByteArray out;
    put32(out, AppID);
    put32(out, UserID);
    out.append(char(Logado));
    put32(out, Action);
    put32(out, Pergunta);
    put32(out, Resposta);
    const QByteArray title = Sender.toUtf8();
    put32(out, quint32(title.size()));
    out.append(title);
    return out;
}

std::optional<TInterApp> TInterApp::decode(const QByteArray& aBlock) {
    if (aBlock.size() < kFixed + 4) return std::nullopt;
    TInterApp m;
    m.AppID = get32(aBlock, 0);
    m.UserID = get32(aBlock, 4);
    m.Logado = quint8(aBlock[8]);
    m.Action = get32(aBlock, 9);
    m.Pergunta = get32(aBlock, 13);
    m.Resposta = get32(aBlock, 17);
    const quint32 length = get32(aBlock, kFixed);
    // The block must end exactly where the title does: with a 5-byte title only a 30-byte block
    // (21 + 4 + 5) is accepted.
    if (length > kMaxTitle || qsizetype(kFixed + 4 + length) != aBlock.size()) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    m.Sender = utf8(aBlock.mid(kFixed + 4));
    if (utf8.hasError()) return std::nullopt;
    return m;
}
