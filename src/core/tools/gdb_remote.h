// A debugging client's connection in the GDB remote serial protocol, as plain functions
// over bytes: the host's transport hands over what arrived and sends what comes back.
// Registers go as MAME's gdbstub lays out a Z80 (target.xml, architecture "z80"), so that
// clients made for it (DeZog's MAME connection) and other GDB-protocol clients work:
//   0 af  1 bc  2 de  3 hl  4 af'  5 bc'  6 de'  7 hl'  8 ix  9 iy  10 sp  11 pc  12 ir
// each 16 bits, little-endian in hex. Breakpoints and watchpoints (Z0-Z4) are the
// debugger's own; reverse step and continue (bs, bc) go back through the history.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kGdbPacketMost = 0x4000;  // bytes of a packet's data, either way

struct GdbSession {
    enum class Reading : uint8_t { Between, Data, Check1, Check2 } reading = Reading::Between;
    std::string packet;  // the data of the packet being received, escapes still in
    uint8_t sum = 0;     // of the data so far
    uint8_t check = 0;   // the checksum as sent
    bool acks = true;    // '+' after each packet, until QStartNoAckMode
    int bad_checksums = 0;
    std::string last_reply;  // sent again on a '-'
    bool running = false;    // a continue is under way: the host runs the machine
    bool closed = false;     // the connection is to be closed
    std::string why_closed;
};

// Bytes from the client; what is to be sent back is appended to `out`. A broken or hostile
// packet closes the session (`closed`, with the reason): it never ends the machine.
void gdb_receive(GdbSession& s, std::string_view bytes, std::string& out);
// While `running`: the host calls this when the debugger stopped the machine (a
// breakpoint, a watchpoint); the stop reply goes to `out` and the run is over.
void gdb_machine_stopped(GdbSession& s, std::string& out);

// A "monitor ..." command of the client (qRcmd): breakpoints and watchpoints with the
// debugger's own conditions and hit counts ("monitor break 6003,B<3:2"), and what the
// debugger shows besides; returns the text to show the client's user.
std::string gdb_monitor_command(std::string_view text);

// [HOST:]PORT as --gdb takes it: the loopback address unless a host is named, a port
// 0-65535 (0: a free one). False with the reason in `error`.
bool gdb_parse_place(std::string_view where, std::string& host, uint16_t& port, std::string& error);

// The target description sent for qXfer:features:read:target.xml.
std::string_view gdb_target_xml();
// One packet as sent on the wire: $data#checksum, with '#', '$' and '}' escaped.
std::string gdb_packet(std::string_view data);
