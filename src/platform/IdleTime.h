// How long the user has left keyboard and mouse alone: the desktop's own count on X11 (the
// MIT-SCREEN-SAVER extension), else the input this program's windows saw.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct xcb_connection_t;

namespace quillo {

enum class IdleSource { Desktop, ProgramInput };

// Starts watching, once the application object exists: the X server is asked whether it
// keeps the count; where it does not (Wayland, offscreen, an X server without the
// extension) the program counts its own keyboard and mouse events from now on, on the
// program's clock. Later calls do nothing.
void StartIdleWatch();
IdleSource CurrentIdleSource();
// Why the desktop's count is not used, for the log; empty when it is.
QString IdleFallbackReason();

// Milliseconds since the user's last keyboard or mouse input (the watch starts on first use;
// 0 without an application object).
qint64 IdleMilliseconds();
// The same in whole seconds as "HH:MM:SS".
QString IdleTimeText();

// The X server's idle count, read over aConnection (the program's own, or a test's).
class XIdleCounter {
  public:
    explicit XIdleCounter(xcb_connection_t* aConnection);
    // The server answers with the count; otherwise why() says why not.
    bool ok() const { return FConnection != nullptr; }
    const QString& why() const { return FWhy; }
    // Milliseconds since the last input anywhere on the display; none when the query fails.
    std::optional<qint64> milliseconds() const;

  private:
    xcb_connection_t* FConnection = nullptr;
    quint32 FRoot = 0;
    QString FWhy;
};

}  // namespace quillo
