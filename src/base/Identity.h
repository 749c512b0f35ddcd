// Identity values of the program, read by the store (document start line), the log and the window
// captions.
#pragma once

#include <QString>

namespace quillo {

inline const QString AppTitle = QStringLiteral("Quillo Algo");
inline constexpr int AppID = 100;
inline const QString CompanyCaption = QStringLiteral("Tervia System BR");
inline const QString SkinName = QStringLiteral("LiquidSky");
inline const QString NoMessagesText = QStringLiteral("Sem mensagens...");
// The procedure name written with each start-up log entry.
inline const QString LogProcName = QStringLiteral("Inicialização de aplicativo");

}  // namespace quillo
