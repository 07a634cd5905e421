// The debugging server's protocol over bytes (framing, registers in MAME's Z80 layout,
// memory, breakpoints and watchpoints, steps forward and back, stop replies, what closes a
// connection), and the runner's --gdb on a loopback socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "cpu.h"
#include "debugger.h"
#include "gdb_remote.h"
#include "history.h"
#include "machine_fixture.h"
#include "memory.h"

namespace {

// The data of the packets in what the server sent, acks left out.
std::vector<std::string> packets_in(const std::string& bytes) {
    std::vector<std::string> found;
    for (size_t at = bytes.find('$'); at != std::string::npos; at = bytes.find('$', at + 1)) {
        const size_t end = bytes.find('#', at);
        if (end == std::string::npos) break;
        found.push_back(bytes.substr(at + 1, end - at - 1));
        at = end;
    }
    return found;
}

class GdbTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_Timer = 0;
        for (int i = 0; i < 60; ++i) frame_emulate();  // BASIC waits at its prompt
    }

    // One packet and the server's one reply ("" when none came).
    std::string ask(std::string_view data) {
        std::string out;
        gdb_receive(s, gdb_packet(data), out);
        const auto replies = packets_in(out);
        return replies.empty() ? std::string() : replies.back();
    }

    // A continue: frames run as the host runs them until the debugger stops the machine.
    std::string run_until_stop(int most_frames = 500) {
        std::string out;
        gdb_receive(s, gdb_packet("c"), out);
        for (int i = 0; i < most_frames && s.running; ++i) {
            frame_emulate();
            if (debugger_take_halt()) gdb_machine_stopped(s, out);
        }
        const auto replies = packets_in(out);
        return replies.empty() ? std::string() : replies.back();
    }

    static std::string le(uint16_t v) {
        char t[8];
        std::snprintf(t, sizeof t, "%02x%02x", v & 0xFF, v >> 8);
        return t;
    }

    GdbSession s;
};

TEST_F(GdbTest, FramingAcksChecksumsAndEscapes) {
    std::string out;
    gdb_receive(s, "+$qAttached#8f", out);
    EXPECT_EQ(out, "+$1#31");
    // Split anywhere, the packet is the same.
    out.clear();
    for (char c : std::string("$qAttached#8f")) gdb_receive(s, std::string(1, c), out);
    EXPECT_EQ(out, "+$1#31");
    // A wrong checksum asks again; a '-' sends the last reply again.
    out.clear();
    gdb_receive(s, "$qAttached#00", out);
    EXPECT_EQ(out, "-");
    out.clear();
    gdb_receive(s, "-", out);
    EXPECT_EQ(out, "$1#31");
    // Replies escape what the framing uses.
    EXPECT_EQ(gdb_packet("a#b"),
              "$a}\x03"
              "b#43");
    // Without acks once asked.
    EXPECT_EQ(ask("QStartNoAckMode"), "OK");
    out.clear();
    gdb_receive(s, gdb_packet("qAttached"), out);
    EXPECT_EQ(out, "$1#31");
}

TEST_F(GdbTest, RegistersInMamesLayout) {
    machine.z80_state.af = 0x1234;
    machine.z80_state.bc_alt = 0xBC02;
    machine.z80_state.ix = 0x1A2B;
    machine.z80_state.sp = 0x7F00;
    machine.z80_state.pc = 0x4321;
    machine.z80_state.i = 0x3F;
    const std::string g = ask("g");
    ASSERT_EQ(g.size(), 13u * 4);
    EXPECT_EQ(g.substr(0, 4), "3412");
    EXPECT_EQ(g.substr(5 * 4, 4), le(0xBC02));
    EXPECT_EQ(g.substr(8 * 4, 4), le(0x1A2B));
    EXPECT_EQ(g.substr(10 * 4, 4), le(0x7F00));
    EXPECT_EQ(g.substr(11 * 4, 4), le(0x4321));
    EXPECT_EQ(g.substr(12 * 4 + 2, 2), "3f");  // I, after R
    EXPECT_EQ(ask("pb"), le(0x4321));
    EXPECT_EQ(ask("P3=cdab"), "OK");
    EXPECT_EQ(machine.z80_state.hl, 0xABCD);
    // G with every register, or without IR as older clients send it.
    std::string all = g.substr(0, 48);
    all.replace(0, 4, "7856");
    EXPECT_EQ(ask("G" + all), "OK");
    EXPECT_EQ(machine.z80_state.af, 0x5678);
    EXPECT_NE(gdb_target_xml().find("<architecture>z80</architecture>"), std::string::npos);
    EXPECT_NE(gdb_target_xml().find("<reg name=\"hl'\" bitsize=\"16\""), std::string::npos);
    const std::string xml = ask("qXfer:features:read:target.xml:0,ffff");
    EXPECT_EQ(xml, "l" + std::string(gdb_target_xml()));
}

TEST_F(GdbTest, MemoryReadAndWrite) {
    machine.memory[0x6000] = 0x3E;
    machine.memory[0x6001] = 0x7D;
    EXPECT_EQ(ask("m6000,2"), "3e7d");
    EXPECT_EQ(ask("M6000,3:010203"), "OK");
    EXPECT_EQ(machine.memory[0x6002], 0x03);
    EXPECT_EQ(ask("mffff,2"), ask("mffff,1") + ask("m0,1"));  // wraps
    // The device page reads as the processor sees it and nothing changes.
    EXPECT_EQ(ask("me883,1"), "fe");
    struct Bad {
        const char* packet;
    };
    for (const Bad b : {Bad{"m6000"}, Bad{"m10000,1"}, Bad{"mzz,1"}, Bad{"m0,4000"},
                        Bad{"M6000,2:01"}, Bad{"M6000,1:zz"}, Bad{"P99=0000"}, Bad{"p"}}) {
        SCOPED_TRACE(b.packet);
        EXPECT_EQ(ask(b.packet), "E01");
    }
}

TEST_F(GdbTest, BreakStepAndWatch) {
    // 6000 ld a,5 / 6002 ld (6100),a / 6005 jr 6000
    const uint8_t code[] = {0x3E, 0x05, 0x32, 0x00, 0x61, 0x18, 0xF9};
    std::copy(std::begin(code), std::end(code), machine.memory.begin() + 0x6000);
    machine.z80_state.pc = 0x6000;
    EXPECT_EQ(ask("Z0,6005,1"), "OK");
    EXPECT_EQ(run_until_stop(), "T050a:" + le(machine.z80_state.sp) + ";0b:" + le(0x6005) + ";");
    // Continuing from the breakpoint runs it and stops there at the next round.
    EXPECT_EQ(run_until_stop().substr(0, 3), "T05");
    EXPECT_EQ(machine.z80_state.pc, 0x6005);
    EXPECT_EQ(ask("z0,6005,1"), "OK");
    EXPECT_EQ(ask("z0,6005,1"), "E01");
    EXPECT_EQ(ask("s"), "T050a:" + le(machine.z80_state.sp) + ";0b:" + le(0x6000) + ";");
    // A write watchpoint stops after the instruction that wrote, and says where.
    EXPECT_EQ(ask("Z2,6100,1"), "OK");
    EXPECT_EQ(run_until_stop().substr(0, 14), "T05watch:6100;");
    EXPECT_EQ(machine.z80_state.pc, 0x6005);
    EXPECT_EQ(ask("z2,6100,1"), "OK");
    EXPECT_EQ(ask("Z4,6100,1"), "OK");
    EXPECT_EQ(run_until_stop().substr(0, 15), "T05awatch:6100;");
    EXPECT_EQ(ask("z4,6100,1"), "OK");
}

// The debugger's own conditions and hit counts through "monitor ..." (qRcmd).
TEST_F(GdbTest, MonitorCommandsSetConditionalBreakpointsAndWatchpoints) {
    const auto monitor = [this](std::string_view command) {
        std::string hex;
        for (const char c : command) {
            char d[3];
            std::snprintf(d, sizeof d, "%02x", static_cast<uint8_t>(c));
            hex += d;
        }
        const std::string reply = ask("qRcmd," + hex);
        if (reply == "OK" || reply.starts_with("E")) return reply;
        std::string text;
        for (size_t i = 0; i + 1 < reply.size(); i += 2)
            text += static_cast<char>(std::stoi(reply.substr(i, 2), nullptr, 16));
        return text;
    };
    // 6000 ld a,3 / 6002 ld (5100h),a / 6005 dec a / 6006 jr nz,6002 / 6008 jr 6008
    const uint8_t code[] = {0x3E, 0x03, 0x32, 0x00, 0x51, 0x3D, 0x20, 0xFA, 0x18, 0xFE};
    for (size_t i = 0; i < sizeof code; ++i) machine.memory[0x6000 + i] = code[i];
    machine.z80_state.pc = 0x6000;
    history_mark();  // as a client's M and G packets do
    EXPECT_EQ(monitor("watch 5100:w,VALUE<3"), "watch 1: 5100:w,VALUE<3\n");
    EXPECT_EQ(monitor("break 6005,A=1:2"), "break 1: 6005,A=1:2\n");
    EXPECT_EQ(run_until_stop(),
              "T05watch:5100;0a:" + le(machine.z80_state.sp) + ";0b:" + le(0x6005) + ";");
    EXPECT_EQ(machine.z80_state.af >> 8, 2);
    EXPECT_EQ(monitor("delete"), "OK");
    EXPECT_EQ(monitor("break 6005,A<3:2"), "break 1: 6005,A<3:2\n");
    machine.z80_state.pc = 0x6000;
    history_mark();
    EXPECT_EQ(run_until_stop().substr(0, 3), "T05");
    EXPECT_EQ(machine.z80_state.pc, 0x6005);
    EXPECT_EQ(machine.z80_state.af >> 8, 1);
    EXPECT_EQ(monitor("list"), "break 1: 6005,A<3:2, 2 hits\n");
    EXPECT_EQ(monitor("break 6005,Q=1"),
              "break: Q is no register, flag, label or hexadecimal number (0-FFFF) (in "
              "\"Q=1\")\n");
    EXPECT_EQ(monitor("frobnicate"), "unknown command: frobnicate (monitor help lists them)\n");
    EXPECT_NE(monitor("help").find("watch RANGE"), std::string::npos);
    // What the monitor shows besides, as text.
    EXPECT_EQ(monitor("registers").substr(0, 8), "PC:6005 ");
    EXPECT_NE(monitor("stack").find("at 6005"), std::string::npos);
    EXPECT_EQ(monitor("find 3E 03 32 00 51 3D"), "6000\n");
    EXPECT_EQ(monitor("who 5100").substr(0, 32), "5100 was last written with 01 by");
    EXPECT_EQ(monitor("who nowhere"), "who: not an address: nowhere\n");
    EXPECT_NE(monitor("profile").find("T-states in each routine"), std::string::npos);
    EXPECT_EQ(ask("qRcmd,6"), "E01");
}

TEST_F(GdbTest, ReverseStepAndContinueFromTheHistory) {
    const uint8_t code[] = {0x3C, 0x3C, 0x3C, 0x18, 0xFB};  // 6000 inc a x3 / jr 6000
    std::copy(std::begin(code), std::end(code), machine.memory.begin() + 0x6000);
    machine.z80_state.pc = 0x6000;
    machine.z80_state.af = 0x0000;
    history_mark();
    EXPECT_EQ(ask("Z0,6001,1"), "OK");
    EXPECT_EQ(run_until_stop().substr(0, 3), "T05");  // at 6001, A=1
    EXPECT_EQ(ask("s").substr(0, 3), "T05");
    EXPECT_EQ(ask("s").substr(0, 3), "T05");  // at 6003, A=3
    EXPECT_EQ(machine.z80_state.af >> 8, 3);
    EXPECT_EQ(ask("bs"), "T050a:" + le(machine.z80_state.sp) + ";0b:" + le(0x6002) + ";");
    EXPECT_EQ(machine.z80_state.af >> 8, 2);
    EXPECT_EQ(ask("bc").substr(0, 3), "T05");
    EXPECT_EQ(machine.z80_state.pc, 0x6001);
    EXPECT_EQ(machine.z80_state.af >> 8, 1);
    // Nothing further back than the oldest moment kept.
    EXPECT_EQ(ask("z0,6001,1"), "OK");
    EXPECT_NE(ask("bc").find("replaylog:begin;"), std::string::npos);
}

TEST_F(GdbTest, InterruptStopsARunningMachine) {
    std::string out;
    gdb_receive(s, gdb_packet("c"), out);
    ASSERT_TRUE(s.running);
    frame_emulate();
    out.clear();
    gdb_receive(s, "\x03", out);
    EXPECT_FALSE(s.running);
    ASSERT_EQ(packets_in(out).size(), 1u);
    EXPECT_EQ(packets_in(out)[0].substr(0, 3), "T02");
}

// Whatever a client sends, the session ends at worst, with a reason; the machine stays.
TEST_F(GdbTest, BrokenOrHostilePacketsCloseTheConnection) {
    struct Case {
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"hello", "byte 68 outside a packet"},
        {"$m0,1$m0,1#00", "a packet begun inside another"},
        {"$" + std::string(0x4001, 'a') + "#00", "a packet longer than 16384 bytes"},
        {"$g#zz", "a checksum that is not hexadecimal"},
        {"$g#00$g#00$g#00", "packets with wrong checksums"},
        {gdb_packet("k"), "the debugger ended the session"},
        {gdb_packet("D"), "the debugger detached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GdbSession fresh;
        std::string out;
        gdb_receive(fresh, c.bytes, out);
        EXPECT_TRUE(fresh.closed);
        EXPECT_EQ(fresh.why_closed, c.why);
    }
    // Unknown packets get the empty reply that says so, and the session goes on.
    EXPECT_EQ(ask("vMustReplyEmpty"), "");
    EXPECT_EQ(ask("Xyz"), "");
    EXPECT_FALSE(s.closed);
}

// The runner's server on a loopback socket, as a client meets it.
class GdbSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string command = std::string(ZILVART_RUN) + " --gdb 0 --screen 2>&1";
        pipe.reset(::popen(command.c_str(), "r"));
        ASSERT_TRUE(pipe);
        char line[256];
        ASSERT_TRUE(std::fgets(line, sizeof line, pipe.get()));
        std::smatch m;
        const std::string text = line;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("127\\.0\\.0\\.1:([0-9]+)"))) << text;
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(m[1])));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    void TearDown() override {
        if (fd >= 0) ::close(fd);
    }

    std::string exchange(const std::string& bytes) {
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        std::string got;
        while (got.find('#') == std::string::npos || got.size() < got.find('#') + 3) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10'000) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        const auto replies = packets_in(got);
        return replies.empty() ? got : replies.back();
    }

    struct Closer {
        void operator()(std::FILE* f) const { ::pclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> pipe;
    int fd = -1;
};

TEST_F(GdbSocketTest, AClientBreaksStepsReadsAndDetachesThenTheScriptGoesOn) {
    EXPECT_NE(exchange(gdb_packet("qSupported:swbreak+")).find("ReverseStep+"), std::string::npos);
    EXPECT_EQ(exchange(gdb_packet("?")).substr(0, 3), "T05");
    EXPECT_EQ(exchange(gdb_packet("g")).size(), 52u);
    EXPECT_EQ(exchange(gdb_packet("Z0,1f9,1")), "OK");
    const auto start = std::chrono::steady_clock::now();
    const int steps = 50;
    for (int i = 0; i < steps; ++i) ASSERT_EQ(exchange(gdb_packet("s")).substr(0, 3), "T05");
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count() /
        steps;
    std::printf("a step's round trip on loopback: %.0f us\n", us);
    EXPECT_EQ(exchange(gdb_packet("bs")).substr(0, 3), "T05");
    EXPECT_EQ(exchange(gdb_packet("m0,2")).size(), 4u);
    EXPECT_EQ(exchange(gdb_packet("D")), "OK");
    // The options after --gdb follow: the screen is printed.
    std::string rest;
    char line[256];
    while (std::fgets(line, sizeof line, pipe.get())) rest += line;
    EXPECT_NE(rest.find("connection closed: the debugger detached"), std::string::npos) << rest;
    EXPECT_NE(rest.find("BASIC"), std::string::npos) << rest;
}

}  // namespace
