/*
 * Reports how long the user has been idle, preferring the X server's screen-saver count and
 * falling back to the time since this program last saw key, mouse, wheel or touch input. One
 * static WatchState holds whether the watch started, the desktop counter when the server answered,
 * the reason when it did not, and the input filter. StartIdleWatch fills it once. IdleMilliseconds
 * starts it on demand, queries the desktop counter on each call and uses the program's own count
 * for any call whose query fails. IdleTimeText formats the result.
 */
#include "IdleTime.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace quillo {

namespace {
qint64 NowMs() {
    return Now().toMSecsSinceEpoch();
}

// The program's own input, for where the desktop keeps no count (and should the X server
// stop answering).
class InputWatch : public QObject {
  public:
    using QObject::QObject;
    // Set at construction, so idleness is counted from the moment the watch starts until the first
    // input.
    qint64 FLastInputMs = NowMs();

  protected:
    // Installed on the application object, this filter sees events for every object; it passes on
    // the base result and never consumes an event.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
        switch (aEvent->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
                FLastInputMs = NowMs();
                break;
            default:
                break;
        }
        return QObject::eventFilter(aWatched, aEvent);
    }
};

// The watch's state, created on first use and shared by every function here.
struct WatchState {
    bool started = false;
    std::optional<XIdleCounter> desktop;
    QString why;
    InputWatch* input = nullptr;  // owned by the application object
};

WatchState& State() {
    static WatchState state;
    return state;
}
}  // namespace

// Each failure leaves FConnection null, so ok() is false, and puts a Portuguese reason in FWhy.
// The connection is set before the trial query because milliseconds() reads it.
XIdleCounter::XIdleCounter(xcb_connection_t* aConnection) {
    if (!aConnection || xcb_connection_has_error(aConnection)) {
        FWhy = QStringLiteral("sem conexão com o servidor X");
        return;
    }
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(aConnection, &xcb_screensaver_id);
    if (!extension || !extension->present) {
        FWhy = QStringLiteral("o servidor X não tem a extensão MIT-SCREEN-SAVER");
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(aConnection)).data;
    if (!screen) {
        FWhy = QStringLiteral("o servidor X não tem tela");
        return;
    }
    FConnection = aConnection;
    FRoot = screen->root;
    if (!milliseconds()) {
        FConnection = nullptr;
        FWhy = QStringLiteral("o servidor X não respondeu à consulta do tempo ocioso");
    }
}

// Blocks until the server replies; the count covers input on the whole display.
std::optional<qint64> XIdleCounter::milliseconds() const {
    if (!FConnection) return std::nullopt;
    xcb_screensaver_query_info_reply_t* reply = xcb_screensaver_query_info_reply(
        FConnection, xcb_screensaver_query_info(FConnection, FRoot), nullptr);
    if (!reply) return std::nullopt;
    const qint64 ms = reply->ms_since_user_input;
    std::free(reply);
    return ms;
}

void StartIdleWatch() {
    WatchState& state = State();
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, started stays false, so a later call tries again.
    if (state.started || !app) return;
    state.started = true;
    // Parented to the application object, which deletes it.
    state.input = new InputWatch(app);
    app->installEventFilter(state.input);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        // The counter is copied into the state; it only points at Qt's connection and does not own
        // it.
        XIdleCounter counter(x11->connection());
        if (counter.ok())
            state.desktop = counter;
        else
            state.why = counter.why();
    } else {
        const QString platform =
            qGuiApp ? QGuiApplication::platformName() : QStringLiteral("sem janelas");
        state.why = QStringLiteral(
                        "a plataforma \"%1\" não informa o tempo ocioso da área de "
                        "trabalho")
                        .arg(platform);
    }
}

IdleSource CurrentIdleSource() {
    // Reports Desktop whenever a counter was kept, even if a later query fails and
    // IdleMilliseconds falls back.
    return State().desktop ? IdleSource::Desktop : IdleSource::ProgramInput;
}

QString IdleFallbackReason() {
    return State().why;
}

qint64 IdleMilliseconds() {
    StartIdleWatch();
    const WatchState& state = State();
    if (state.desktop)
        if (const auto ms = state.desktop->milliseconds()) return *ms;
    if (!state.input) return 0;
    // A clock that stepped back would make the difference negative; it is clamped to 0.
    return std::max<qint64>(0, NowMs() - state.input->FLastInputMs);
}

QString IdleTimeText() {
    // Example: 3725000 ms gives 3725 s, shown as "01:02:05". Hours are not wrapped, so 100 hours
    // reads "100:00:00".
    const qint64 seconds = IdleMilliseconds() / 1000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld", seconds / 3600, (seconds / 60) % 60,
                             seconds % 60);
}

}  // namespace quillo
