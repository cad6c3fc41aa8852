/*
 * Carries a signal into the event loop: aufSignal writes a byte to gPaar[1], and the notifier on
 * gPaar[0] emits Ende() for the first one only. The socket pair outlives the object, so a later
 * one reuses it.
 */
#include "platform/signalende.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace platform {

namespace {

int gPaar[2] = {-1, -1};

void aufSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPaar[1], &b, 1); // all a handler may do
}

void handlerSetzen(void (*h)(int))
{
    struct sigaction a {};
    a.sa_handler = h;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &a, nullptr);
    sigaction(SIGINT, &a, nullptr);
}

} // namespace

TSignalEnde::TSignalEnde(QObject* parent) : QObject(parent)
{
    if (gPaar[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPaar) != 0)
        return; // without the pair the signals keep their default: the process ends
    fMelder = new QSocketNotifier(gPaar[0], QSocketNotifier::Read, this);
    connect(fMelder, &QSocketNotifier::activated, this, [this] {
        char puffer[16];
        // Empties the socket, or the notifier would fire again at once.
        while (::read(gPaar[0], puffer, sizeof puffer) > 0) {
        }
        if (fAngefordert)
            return;
        fAngefordert = true;
        emit Ende();
    });
    // Last, because aufSignal needs the finished pair.
    handlerSetzen(aufSignal);
}

TSignalEnde::~TSignalEnde()
{
    if (fMelder)
        handlerSetzen(SIG_DFL);
}

} // namespace platform
