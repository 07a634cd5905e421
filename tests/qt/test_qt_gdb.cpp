// The desktop's debugging server: the Gép menu's item starts and stops it, and a client on
// a loopback socket, served by the GUI thread's own loop, stops the machine, breaks, steps
// and continues it; a second client is refused, a detach lets the machine run on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gdb_remote.h"
#include "gdb_server.h"
#include "menu.h"
#include "qt_fixture.h"

namespace {

// A client's end of the socket; its replies come while the desktop's loop runs.
class Client {
  public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    void send(std::string_view data) { send_raw(gdb_packet(data)); }
    void send_raw(const std::string& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The next packet's data, the desktop's loop running meanwhile; "" when none came.
    std::string reply(int passes = 400) {
        for (int i = 0; i < passes; ++i) {
            read_some();
            const size_t start = got_.find('$');
            const size_t end = got_.find('#', start == std::string::npos ? 0 : start);
            if (start != std::string::npos && end != std::string::npos && end + 2 < got_.size()) {
                const std::string data = got_.substr(start + 1, end - start - 1);
                got_.erase(0, end + 3);
                return data;
            }
            pass();
        }
        return "";
    }
    // True once the server has closed this end.
    bool closed(int passes = 200) {
        for (int i = 0; i < passes; ++i) {
            if (read_some() == 0) return true;
            pass();
        }
        return false;
    }

    static void pass() {
        const int timer = g_Timer;
        g_Timer = 0;
        desktop_pass();
        QApplication::processEvents();
        g_Timer = timer;
    }

  private:
    ssize_t read_some() {
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) got_.append(buffer, static_cast<size_t>(n));
        return n;
    }
    int fd_ = -1;
    bool connected_ = false;
    std::string got_;
};

TEST_F(DesktopTest, TheMenusServerServesOneClientOnTheGuiThread) {
    // 6000 ld a,5 / 6002 nop / 6003 jr 6000
    const std::vector<uint8_t> loop = {0x3E, 0x05, 0x00, 0x18, 0xFB};
    for (size_t i = 0; i < loop.size(); ++i) machine.memory[0x6000 + i] = loop[i];
    machine.z80_state.pc = 0x6000;

    gdb_server_set_place("127.0.0.1:0");
    trigger(cmd::GdbServer);
    ASSERT_TRUE(gdb_server_listening());
    EXPECT_TRUE(checked(cmd::GdbServer));
    const int port = gdb_server_port();
    ASSERT_GT(port, 0);

    Client c(port);
    ASSERT_TRUE(c.connected());
    for (int i = 0; i < 50 && !gdb_server_has_client(); ++i) Client::pass();
    ASSERT_TRUE(gdb_server_has_client());
    EXPECT_EQ(g_bDebug, 1) << "the client holds the machine";

    c.send("qAttached");
    EXPECT_EQ(c.reply(), "1");
    c.send("m6000,2");
    EXPECT_EQ(c.reply(), "3e05");

    // A breakpoint, and a continue that runs the machine until it is reached.
    c.send("Z0,6002,1");
    EXPECT_EQ(c.reply(), "OK");
    c.send("c");
    EXPECT_EQ(c.reply().substr(0, 3), "T05");
    EXPECT_EQ(machine.z80_state.pc, 0x6002);
    EXPECT_EQ(g_bDebug, 1);
    c.send("s");
    EXPECT_EQ(c.reply().substr(0, 3), "T05");
    EXPECT_EQ(machine.z80_state.pc, 0x6003);

    // One client at a time.
    {
        Client second(port);
        EXPECT_TRUE(!second.connected() || second.closed());
    }
    c.send("qAttached");
    EXPECT_EQ(c.reply(), "1");

    // A continue, then Ctrl-C: the machine stops with the interrupt's reply.
    c.send("z0,6002,1");
    EXPECT_EQ(c.reply(), "OK");
    c.send("c");
    for (int i = 0; i < 5; ++i) Client::pass();
    EXPECT_EQ(g_bDebug, 0) << "running for the client";
    c.send_raw("\x03");
    EXPECT_EQ(c.reply().substr(0, 3), "T02");
    EXPECT_EQ(g_bDebug, 1);

    // A detach leaves the machine running.
    c.send("D");
    EXPECT_EQ(c.reply(), "OK");
    EXPECT_TRUE(c.closed());
    EXPECT_FALSE(gdb_server_has_client());
    EXPECT_EQ(g_bDebug, 0);
    EXPECT_NE(log().find("connection closed: the debugger detached"), std::string::npos) << log();

    // The item again stops the server.
    trigger(cmd::GdbServer);
    EXPECT_FALSE(gdb_server_listening());
    EXPECT_FALSE(checked(cmd::GdbServer));
    Client late(port);
    EXPECT_FALSE(late.connected());
}

TEST_F(DesktopTest, AServerThatCannotListenSaysWhy) {
    // A port someone else holds.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t n = sizeof a;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &n);
    const std::string taken = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

    gdb_server_set_place(taken);
    then([](QDialog& box) { box.accept(); });
    trigger(cmd::GdbServer);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(
        seen[0].text.rfind("A hibakereső szerver nem indult el:\ncannot listen on " + taken, 0), 0u)
        << seen[0].text;
    EXPECT_FALSE(gdb_server_listening());
    EXPECT_FALSE(checked(cmd::GdbServer));
    ::close(holder);

    std::string why;
    EXPECT_FALSE(gdb_server_start("example.org:1", why));
    EXPECT_EQ(why, "not a numeric address: example.org");
    EXPECT_FALSE(gdb_server_start("127.0.0.1:99999", why));
    EXPECT_EQ(why, "--gdb takes [HOST:]PORT (PORT 0-65535), not 127.0.0.1:99999");
}

}  // namespace
