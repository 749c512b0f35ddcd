/*
 * Grabs Ctrl+F10 on the X11 root window so that the key reaches this program whatever window has
 * focus, and turns each press into the activated signal. registerCtrlF10 finds the keycode from
 * the server's keyboard mapping, grabs it under Control combined with each lock mask, and stores
 * the connection, root and keycode that release and the native event filter share. A non-null
 * FConnection marks a live grab. release undoes every combination and clears it, and the
 * destructor calls release so the grab ends with the object.
 */
#include "GlobalHotKey.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
constexpr quint32 kXK_F10 = 0xffc7;
// The grab must not depend on Num Lock or Caps Lock.
constexpr quint16 kLockMasks[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK,
                                  XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};

// Scans the whole mapping, keysyms_per_keycode entries per keycode from min_keycode on, and
// returns the first keycode holding aKeysym in any column. It returns 0 when there is no reply or
// no match, and callers treat 0 as failure. Example: min_keycode 8 and a match in row k = 68 give
// keycode 76.
xcb_keycode_t KeycodeOf(xcb_connection_t* aConnection, quint32 aKeysym) {
    const xcb_setup_t* setup = xcb_get_setup(aConnection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        aConnection, xcb_get_keyboard_mapping(aConnection, setup->min_keycode, quint8(count)),
        nullptr);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t found = 0;
    for (int k = 0; k < count && !found; ++k)
        for (int s = 0; s < map->keysyms_per_keycode; ++s)
            if (syms[k * map->keysyms_per_keycode + s] == aKeysym) {
                found = xcb_keycode_t(setup->min_keycode + k);
                // This only leaves the inner loop; the outer loop's !found test stops the scan.
                break;
            }
    // syms points into map, so it must not be read after this.
    std::free(map);
    return found;
}
}  // namespace

GlobalHotKey::GlobalHotKey(QObject* aParent) : QObject(aParent) {}

GlobalHotKey::~GlobalHotKey() {
    release();
}

bool GlobalHotKey::registerCtrlF10() {
    // Off X11 (Wayland, offscreen) there is no X11 native interface, so registering fails.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    auto* c = x11->connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return false;
    const xcb_keycode_t key = KeycodeOf(c, kXK_F10);
    if (!key) return false;
    bool ok = true;
    for (quint16 locks : kLockMasks) {
        // The checked request lets xcb_request_check wait for an error, such as the one X returns
        // when another client already grabs the combination.
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, screen->root, quint16(XCB_MOD_MASK_CONTROL | locks), key,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            ok = false;
        }
    }
    // Stored even on failure, so release can ungrab the combinations that did succeed.
    FConnection = c;
    FRoot = screen->root;
    FKeycode = key;
    if (!ok) {
        release();
        return false;
    }
    // The filter is installed only once all four grabs have succeeded.
    qGuiApp->installNativeEventFilter(this);
    return true;
}

void GlobalHotKey::release() {
    if (!FConnection) return;
    auto* c = static_cast<xcb_connection_t*>(FConnection);
    for (quint16 locks : kLockMasks)
        xcb_ungrab_key(c, FKeycode, FRoot, quint16(XCB_MOD_MASK_CONTROL | locks));
    // Ungrab requests are unchecked and sit in the output buffer until flushed.
    xcb_flush(c);
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    // Cleared last; the guard above makes a second call (the destructor after a failed register)
    // do nothing.
    FConnection = nullptr;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& aEventType, void* aMessage, qintptr*) {
    if (aEventType != "xcb_generic_event_t" || !FConnection) return false;
    auto* event = static_cast<xcb_generic_event_t*>(aMessage);
    // The high bit marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Any press with Control among its modifiers counts. Returning true keeps Qt from delivering
    // the event further.
    if (press->detail != FKeycode || !(press->state & XCB_MOD_MASK_CONTROL)) return false;
    Q_EMIT activated();
    return true;
}
