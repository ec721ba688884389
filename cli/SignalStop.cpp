/*
 * Carries a signal into the Qt event loop through a process-wide pipe: the handler writes a byte,
 * the notifier reads it and runs the callback. As the pipe is shared, only one SignalStop may live
 * at a time.
 */
#include "cli/SignalStop.h"

#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    (void)!::write(g_pipe[1], &byte, 1);
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

} // namespace

SignalStop::SignalStop(std::function<void()> stop)
    : m_stop(std::move(stop)) {
    // Without a pipe no handler is installed, so the signals keep their previous effect.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the pipe, so signals that piled up cause one call; the non-blocking read ends
        // the loop.
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        m_stopped = true;
        m_stop();
    });
    handle(SIGINT, onSignal);
    handle(SIGTERM, onSignal);
}

SignalStop::~SignalStop() {
    // The handlers go before the pipe closes, so none writes to a closed descriptor.
    handle(SIGINT, SIG_DFL);
    handle(SIGTERM, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
