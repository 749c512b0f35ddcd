/*
 * Routes SIGTERM, SIGINT and SIGHUP through a non-blocking socket pair: the handler writes the
 * signal's number to one end, and a QSocketNotifier on the other end wakes the event loop, whose
 * readSignals emits endRequested once per byte. The pair and the handlers belong to the whole
 * process through gPair; the destructor of the owning watch restores the default handlers and
 * closes the pair.
 */
#include "EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gPair[2] = {-1, -1};

void OnSignal(int aSignal) {
    const int saved = errno;
    // Each signal is sent as a single byte, which is enough for these signal numbers.
    const unsigned char number = static_cast<unsigned char>(aSignal);
    // Only async-signal-safe work here; a full pair only drops a repeated request.
    [[maybe_unused]] const ssize_t written = ::write(gPair[0], &number, 1);
    errno = saved;
}
}  // namespace

EndSignals::EndSignals(QObject* aParent) : QObject(aParent) {
    // A second EndSignals leaves FNotifier null and FWatching false, and its destructor then does
    // nothing.
    if (gPair[0] >= 0) return;  // another watch owns the handlers
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPair) != 0) {
        gPair[0] = gPair[1] = -1;
        return;
    }
    ::fcntl(gPair[0], F_SETFL, ::fcntl(gPair[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(gPair[1], F_SETFL, ::fcntl(gPair[1], F_GETFL) | O_NONBLOCK);
    FNotifier = new QSocketNotifier(gPair[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &EndSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    FWatching = true;
    // Every handler is attempted; FWatching stays true only if all three were installed.
    for (int s : kSignals) FWatching = ::sigaction(s, &action, nullptr) == 0 && FWatching;
}

EndSignals::~EndSignals() {
    if (!FNotifier) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
    delete FNotifier;
    ::close(gPair[0]);
    ::close(gPair[1]);
    gPair[0] = gPair[1] = -1;
}

void EndSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t got = 0;
    // Reads until the non-blocking socket is empty, so signals that arrived together each give
    // their own endRequested.
    while ((got = ::read(gPair[1], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < got; ++i) Q_EMIT endRequested(numbers[i]);
}
