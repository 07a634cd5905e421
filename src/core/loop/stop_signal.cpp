/*
 * Turns a stop signal into a flag to poll and a pipe to wait on, so the program can finish its
 * work and then end by that same signal. The pipe is never drained here, so it stays readable.
 */
#include "stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t caught = 0;
int pipe_fds[2] = {-1, -1};

// Only what is safe inside a handler: a flag and one byte into the pipe.
void on_stop(int sig) {
    caught = sig;
    if (pipe_fds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &byte, 1);
    }
}

}  // namespace

void stop_signals_install() {
    if (pipe_fds[0] < 0 && ::pipe(pipe_fds) == 0) {
        // With the pipe full, a blocking write would hang the handler.
        for (const int fd : pipe_fds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        for (const int fd : pipe_fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    for (const int sig : kStopSignals) ::sigaction(sig, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

int stop_signal_caught() {
    return caught;
}

int stop_signal_fd() {
    return pipe_fds[0];
}

void stop_signal_reraise() {
    if (!caught) return;
    // The default action comes back first, or raising would only run on_stop() again.
    std::signal(caught, SIG_DFL);
    std::raise(caught);
}
