// TInterApp, the message by which the programs sharing the user store tell each other to reload
// their sign-in lists and to sign in.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Layout: 21 fixed little-endian bytes (AppID u32, UserID u32, Logado u8, Action u32, Pergunta
// u32, Resposta u32), then the sender's title as a u32 byte count and that many bytes of UTF-8.
struct TInterApp {
    enum : quint32 {
        ReloadLogins = 1132,
        SignIn = 1133,
        AskSameUser = 1134,
        Yes = 1135,
        No = 1136,
        Refused = 1137,
    };

    quint32 AppID = 0;
    quint32 UserID = 0;
    quint8 Logado = 0;
    quint32 Action = 0;
    quint32 Pergunta = 0;
    quint32 Resposta = 0;
    QString Sender;

    QByteArray encode() const;
    // Empty when the block is short, or its title runs past the end or is not UTF-8.
    static std::optional<TInterApp> decode(const QByteArray& aBlock);
    bool operator==(const TInterApp&) const = default;
};
