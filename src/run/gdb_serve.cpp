// --gdb [HOST:]PORT: the debugging server on a TCP socket. It listens (on the loopback
// address unless a host is named), takes one client, and serves it until the client
// detaches or goes; then the options after it are carried out. While the client's
// continue runs the machine, the socket is looked at between frames for its interrupt.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "debugger.h"
#include "frame.h"
#include "gdb_remote.h"
#include "runner.h"
#include "stop_signal.h"
#include "typing.h"

namespace {

constexpr int kWaitMs = 100;  // a signal is noticed within this while waiting

struct Socket {
    int fd = -1;
    Socket() = default;
    explicit Socket(int f) : fd(f) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// The listening socket, or -1 with the reason in `why`.
int listen_on(const std::string& host, const std::string& port, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int e = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0) {
        why = "cannot use the address " + host + ": " + ::gai_strerror(e);
        return -1;
    }
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    const int on = 1;
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 1) != 0) {
        why = "cannot listen on " + host + ":" + port + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

int bound_port(int fd) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

// Waits for `fd` to have something to read; false on a signal.
bool wait_readable(int fd, int timeout_ms, bool& ready) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, timeout_ms);
    ready = n > 0;
    return n >= 0 || errno == EINTR;
}

bool send_all(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// What arrived, or false when the client went.
bool receive(int fd, GdbSession& s, std::string& out) {
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    gdb_receive(s, std::string_view(buffer, static_cast<size_t>(n)), out);
    return true;
}

void serve(Runner& r, int fd) {
    GdbSession s;
    const auto log_end = [](const std::string& why) {
        std::fprintf(stderr, "zilvart-run: --gdb: connection closed: %s\n", why.c_str());
    };
    while (stop_signal_caught() == 0) {
        std::string out;
        bool ready = false;
        // While the machine runs the socket is only glanced at between frames.
        if (!wait_readable(fd, s.running ? 0 : kWaitMs, ready)) break;
        if (ready && !receive(fd, s, out)) return log_end("the debugger went");
        if (s.running && r.frames_left > 0) {
            --r.frames_left;
            typing_frame();
            frame_emulate();
            if (debugger_take_halt()) gdb_machine_stopped(s, out);
        }
        if (!out.empty() && !send_all(fd, out)) return log_end("cannot send to the debugger");
        if (s.closed) return log_end(s.why_closed);
    }
}

}  // namespace

int serve_gdb(Runner& r, const std::string& where) {
    std::string host, why;
    uint16_t port_number = 0;
    if (!gdb_parse_place(where, host, port_number, why)) return bad(why);
    const std::string port = std::to_string(port_number);
    Socket listening(listen_on(host, port, why));
    if (listening.fd < 0) return bad("--gdb: " + why);
    std::fprintf(stderr, "zilvart-run: --gdb: waiting for a debugger on %s:%d\n", host.c_str(),
                 bound_port(listening.fd));
    std::fflush(stderr);
    // The stops are the client's: none is printed or ends the run while it is served.
    debugger_set_stop_handler(nullptr);
    while (stop_signal_caught() == 0) {
        bool ready = false;
        if (!wait_readable(listening.fd, kWaitMs, ready)) break;
        if (!ready) continue;
        Socket client(::accept4(listening.fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (client.fd < 0) continue;
        // One client at a time: nobody else is listened for while it is served.
        ::close(listening.fd);
        listening.fd = -1;
        const int on = 1;
        ::setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        debugger_cancel_target();
        serve(r, client.fd);
        break;
    }
    runner_install_stop_handler(r);
    return kGoOn;
}
