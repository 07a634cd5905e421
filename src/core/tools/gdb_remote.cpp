/*
 * Speaks GDB's remote serial protocol for the Z80 machine: it gathers received bytes into packets,
 * carries them out on the machine and the debugger, and builds the framed replies. gdb_receive
 * keeps its place in GdbSession, so input may be cut anywhere. A whole packet goes to
 * packet_received, which checks and unescapes it, then to answer, which picks the handler, then to
 * send, which frames the reply and keeps it for a resend. A continue gets no reply at once: it
 * sets `running`, and interrupt or gdb_machine_stopped later clears it and sends the stop reply.
 */
#include "gdb_remote.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

#include "cpu.h"
#include "debugger.h"
#include "history.h"
#include "memory.h"
#include "probe.h"
#include "symbols.h"

namespace {

constexpr char kInterrupt = 0x03;
// Counts wrong checksums in a row, since a good packet sets the count back to zero; the third one
// closes the session.
constexpr int kMostBadChecksums = 3;
// Twelve 16-bit registers and then IR, numbered 0 to 12. The slots in register_slot and the data
// of `g` and `G` follow the same order.
constexpr int kRegisterCount = 13;
// Signal numbers as GDB counts them: 5 is SIGTRAP, used for breakpoints, watchpoints and steps,
// and 2 is SIGINT, used when the client breaks in.
constexpr uint32_t kSignalTrap = 5;
constexpr uint32_t kSignalInterrupt = 2;

// The entries carry no explicit numbers, so the client numbers them by their order: af is 0, sp
// 10, pc 11 and ir 12. Moving a line here without moving the slots in register_slot would show
// values under the wrong names, and the 0a and 0b of stop_reply rest on the same order.
constexpr std::string_view kTargetXml =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
    "<target version=\"1.0\">\n"
    "<architecture>z80</architecture>\n"
    "  <feature name=\"org.gnu.gdb.z80.cpu\">\n"
    "    <reg name=\"af\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"bc\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"de\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"hl\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"af'\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"bc'\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"de'\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"hl'\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"ix\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"iy\" bitsize=\"16\" type=\"int\"/>\n"
    "    <reg name=\"sp\" bitsize=\"16\" type=\"data_ptr\"/>\n"
    "    <reg name=\"pc\" bitsize=\"16\" type=\"code_ptr\"/>\n"
    "    <reg name=\"ir\" bitsize=\"16\" type=\"int\"/>\n"
    "  </feature>\n"
    "</target>\n";

// Null means IR, which has no single word to point at, but also any number out of range.
// register_value and set_register take null as IR, so their callers must keep n within 0 to 12.
uint16_t* register_slot(int n) {
    Z80State& r = machine.z80_state;
    const std::array<uint16_t*, 12> slots = {&r.af,     &r.bc,     &r.de,     &r.hl,
                                             &r.af_alt, &r.bc_alt, &r.de_alt, &r.hl_alt,
                                             &r.ix,     &r.iy,     &r.sp,     &r.pc};
    return n >= 0 && n < 12 ? slots[n] : nullptr;
}

uint16_t register_value(int n) {
    if (const uint16_t* slot = register_slot(n)) return *slot;
    return static_cast<uint16_t>(machine.z80_state.i << 8 | cpu_next_r());
}

// R follows no program here (LD A,R reads a generator), so only I of IR is written.
void set_register(int n, uint16_t value) {
    if (uint16_t* slot = register_slot(n))
        *slot = value;
    else
        machine.z80_state.i = static_cast<uint8_t>(value >> 8);
}

void append_hex8(std::string& s, uint8_t v) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    s += kDigits[v >> 4];
    s += kDigits[v & 0x0F];
}

// Low byte first, the Z80's own order, so 1234h becomes "3412". le16 undoes it.
void append_le16(std::string& s, uint16_t v) {
    append_hex8(s, static_cast<uint8_t>(v));
    append_hex8(s, static_cast<uint8_t>(v >> 8));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number in `base` that fills `text`.
std::optional<uint32_t> hex_number_of(std::string_view text, int base) {
    uint32_t v = 0;
    // from_chars takes no leading space, plus sign or 0x, and reports a value past 32 bits in
    // `ec`. Comparing `end` refuses trailing characters, so "12x" is no number.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// A hexadecimal number that fills `text`, at most `most`.
std::optional<uint32_t> hex_number(std::string_view text, uint32_t most) {
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > most)
        return std::nullopt;
    return v;
}

// Takes exactly four digits, low byte first: "3412" gives 1234h.
std::optional<uint16_t> le16(std::string_view text) {
    if (text.size() != 4) return std::nullopt;
    int d[4];
    for (int i = 0; i < 4; ++i)
        if ((d[i] = hex_digit(text[i])) < 0) return std::nullopt;
    return static_cast<uint16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
}

// "ADDR,LENGTH" of a memory packet; the length is kept within what one reply holds.
bool address_and_length(std::string_view text, uint16_t& address, uint32_t& length) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    const auto a = hex_number(text.substr(0, comma), 0xFFFF);
    // Each byte takes two hexadecimal digits in a reply, hence half the packet size; the two bytes
    // taken off leave four characters to spare.
    const auto n = hex_number(text.substr(comma + 1), kGdbPacketMost / 2 - 2);
    if (!a || !n) return false;
    address = static_cast<uint16_t>(*a);
    length = *n;
    return true;
}

// `reason` must be empty or end in a semicolon, because the register pairs follow directly. 0a and
// 0b are the hexadecimal numbers of SP and PC, which spare the client from asking for them. With
// SP FFF0h, PC 0100h and signal 5 the reply is "T050a:f0ff;0b:0001;".
std::string stop_reply(uint32_t signal, std::string_view reason = {}) {
    std::string r = "T";
    append_hex8(r, static_cast<uint8_t>(signal));
    r += reason;
    r += "0a:";
    append_le16(r, machine.z80_state.sp);
    r += ";0b:";
    append_le16(r, machine.z80_state.pc);
    r += ';';
    return r;
}

// Why the debugger stopped, in the words of a stop reply.
std::string stop_reply_for(const DebugStop& s) {
    // A watch reason names a memory address, so a stop on a port watchpoint is reported as a plain
    // trap.
    if (s.kind != StopKind::Watch || s.space != WatchSpace::Memory) return stop_reply(kSignalTrap);
    const auto watches = debugger_watchpoints();
    // The index is tested against the present list because the stop may be asked about again with
    // `?` after watchpoints were removed. Without a matching entry the kind of access alone picks
    // between "watch" and "rwatch".
    const bool both = s.index >= 0 && static_cast<size_t>(s.index) < watches.size() &&
                      watches[s.index].on_read && watches[s.index].on_write;
    char reason[24];
    std::snprintf(reason, sizeof reason, "%s:%x;",
                  both      ? "awatch"
                  : s.write ? "watch"
                            : "rwatch",
                  s.address);
    return stop_reply(kSignalTrap, reason);
}

// Reads through mem_peek, so looking at memory changes nothing in the machine. The cast wraps the
// address: two bytes from FFFFh are those at FFFFh and 0000h.
std::string memory_read(std::string_view args) {
    uint16_t address = 0;
    uint32_t length = 0;
    if (!address_and_length(args, address, length)) return "E01";
    std::string r;
    for (uint32_t i = 0; i < length; ++i)
        append_hex8(r, mem_peek(static_cast<uint16_t>(address + i)));
    return r;
}

// Bytes go where the processor would write them (ROM and unmapped pages keep theirs).
std::string memory_write(std::string_view args) {
    const size_t colon = args.find(':');
    uint16_t address = 0;
    uint32_t length = 0;
    if (colon == std::string_view::npos ||
        !address_and_length(args.substr(0, colon), address, length))
        return "E01";
    const std::string_view data = args.substr(colon + 1);
    // The announced length and the digits must agree exactly; this also bounds the indexing in
    // both loops below.
    if (data.size() != length * 2) return "E01";
    // Every digit is checked before the first write, so a malformed packet leaves memory as it
    // was. The second loop can then use hex_digit without testing for -1.
    for (uint32_t i = 0; i < length; ++i) {
        const int hi = hex_digit(data[2 * i]), lo = hex_digit(data[2 * i + 1]);
        if (hi < 0 || lo < 0) return "E01";
    }
    for (uint32_t i = 0; i < length; ++i) {
        const auto v =
            static_cast<uint8_t>(hex_digit(data[2 * i]) << 4 | hex_digit(data[2 * i + 1]));
        mem_write(static_cast<uint16_t>(address + i), v);
    }
    // The handlers that edit memory or registers make this call once the edit is complete, and not
    // when they answer E01.
    history_mark();
    return "OK";
}

std::string registers_read() {
    std::string r;
    for (int n = 0; n < kRegisterCount; ++n) append_le16(r, register_value(n));
    return r;
}

// All registers, or all but IR as older clients send them.
std::string registers_write(std::string_view data) {
    // Four digits a register: 52 characters with IR, or 48 without it, in which case IR is left
    // alone.
    if (data.size() != 4 * kRegisterCount && data.size() != 4 * (kRegisterCount - 1)) return "E01";
    std::array<uint16_t, kRegisterCount> values{};
    const int count = static_cast<int>(data.size() / 4);
    for (int n = 0; n < count; ++n) {
        const auto v = le16(data.substr(4 * n, 4));
        if (!v) return "E01";
        values[n] = *v;
    }
    // Set only after all values have parsed, so a bad digit in the last register does not leave
    // the first ones changed.
    for (int n = 0; n < count; ++n) set_register(n, values[n]);
    history_mark();
    return "OK";
}

std::string register_read(std::string_view args) {
    // The register number is hexadecimal too: "a" is SP, "b" PC and "c" IR. The limit is what
    // keeps register_value's null case to IR alone.
    const auto n = hex_number(args, kRegisterCount - 1);
    if (!n) return "E01";
    std::string r;
    append_le16(r, register_value(static_cast<int>(*n)));
    return r;
}

// "N=VALUE" with the value low byte first: "b=0001" sets PC to 0100h. Both halves are parsed
// before anything is written.
std::string register_write(std::string_view args) {
    const size_t eq = args.find('=');
    if (eq == std::string_view::npos) return "E01";
    const auto n = hex_number(args.substr(0, eq), kRegisterCount - 1);
    const auto v = le16(args.substr(eq + 1));
    if (!n || !v) return "E01";
    set_register(static_cast<int>(*n), *v);
    history_mark();
    return "OK";
}

// Z and z: TYPE,ADDR,KIND[;conditions]. Conditions of the client's own kind are not
// taken; the debugger's are written in its dialog and runner.
struct PointPacket {
    int type = 0;
    uint16_t address = 0;
    uint32_t kind = 0;
};
std::optional<PointPacket> point_packet(std::string_view args) {
    // find gives npos when there is no semicolon, and substr then keeps the whole text.
    args = args.substr(0, args.find(';'));
    // When the first comma is missing the second search starts at 0 merely to stay well defined;
    // the test below refuses the packet either way.
    const size_t c1 = args.find(','),
                 c2 = args.find(',', c1 == std::string_view::npos ? 0 : c1 + 1);
    if (c1 == std::string_view::npos || c2 == std::string_view::npos) return std::nullopt;
    const auto type = hex_number(args.substr(0, c1), 4);
    const auto address = hex_number(args.substr(c1 + 1, c2 - c1 - 1), 0xFFFF);
    const auto kind = hex_number(args.substr(c2 + 1), 0x10000);
    if (!type || !address || !kind) return std::nullopt;
    return PointPacket{static_cast<int>(*type), static_cast<uint16_t>(*address), *kind};
}

// Turns a start and a length into an inclusive range: 4000h with kind 2 covers 4000h to 4001h, and
// kind 0 counts as one byte. The end is worked out in 32 bits and held at FFFFh, so FFFEh with
// kind 4 ends there and does not wrap to low memory. Type 2 watches writes, 3 reads, and 4 both.
Watchpoint watch_of(const PointPacket& p) {
    Watchpoint w;
    w.first = p.address;
    const uint32_t last = p.address + (p.kind == 0 ? 0 : p.kind - 1);
    w.last = static_cast<uint16_t>(std::min<uint32_t>(last, 0xFFFF));
    w.on_write = p.type != 3;
    w.on_read = p.type != 2;
    return w;
}

// Finds only a plain breakpoint, one with no condition and no hit count above 1. Those with
// either, such as `monitor break` can make, are thus never taken for the client's own or removed
// by its `z` packets.
int breakpoint_index(uint16_t address) {
    const auto list = debugger_breakpoints();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].address == address && list[i].condition.text.empty() && list[i].hit_count <= 1)
            return static_cast<int>(i);
    return -1;
}

// The range and both directions must match exactly, as one address may carry separate read and
// write watchpoints. Conditions and hit counts rule an entry out as in breakpoint_index.
int watchpoint_index(const Watchpoint& w) {
    const auto list = debugger_watchpoints();
    for (size_t i = 0; i < list.size(); ++i) {
        const Watchpoint& o = list[i];
        if (o.space == WatchSpace::Memory && o.first == w.first && o.last == w.last &&
            o.on_read == w.on_read && o.on_write == w.on_write && o.condition.text.empty() &&
            o.hit_count <= 1)
            return static_cast<int>(i);
    }
    return -1;
}

// Inserting what is already there adds no second entry and still answers OK, so a repeated `Z`
// does no harm. Removing what is not there answers E01.
std::string point(std::string_view args, bool insert) {
    const auto p = point_packet(args);
    if (!p) return "E01";
    // Types 0 and 1, software and hardware breakpoints to GDB, are the same thing here; 2 to 4 are
    // watchpoints.
    if (p->type <= 1) {
        const int at = breakpoint_index(p->address);
        if (insert && at < 0) debugger_add_breakpoint(breakpoint_at(p->address));
        if (!insert && at >= 0) debugger_remove_breakpoint(at);
        return insert || at >= 0 ? "OK" : "E01";
    }
    const Watchpoint w = watch_of(*p);
    const int at = watchpoint_index(w);
    if (insert && at < 0) debugger_add_watchpoint(w);
    if (!insert && at >= 0) debugger_remove_watchpoint(at);
    return insert || at >= 0 ? "OK" : "E01";
}

// Serves the description in pieces, "OFFSET,LENGTH" in hexadecimal. The reply begins with "m"
// while more remains and "l" on the last piece; an offset at or past the end gets a bare "l",
// which ends the client's reading. Another annex gets the empty reply, the protocol's word for not
// supported.
std::string target_xml_part(std::string_view args) {
    constexpr std::string_view kAnnex = "features:read:target.xml:";
    if (!args.starts_with(kAnnex)) return "";
    std::string_view range = args.substr(kAnnex.size());
    const size_t comma = range.find(',');
    if (comma == std::string_view::npos) return "E01";
    const auto offset = hex_number(range.substr(0, comma), 0xFFFFFF);
    const auto length = hex_number(range.substr(comma + 1), 0xFFFFFF);
    if (!offset || !length) return "E01";
    if (*offset >= kTargetXml.size()) return "l";
    // Half the packet size leaves room for escaping, which can at worst double the text in
    // gdb_packet.
    const std::string_view part =
        kTargetXml.substr(*offset, std::min<size_t>(*length, kGdbPacketMost / 2));
    return (*offset + part.size() < kTargetXml.size() ? "m" : "l") + std::string(part);
}

std::string hex_text(std::string_view text) {
    std::string r;
    for (const char c : text) append_hex8(r, static_cast<uint8_t>(c));
    return r;
}

// The text of "qRcmd,HEX": what the client's "monitor ..." says; nullopt when it is no
// hexadecimal text.
std::optional<std::string> command_text(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        text += static_cast<char>(hi << 4 | lo);
    }
    return text;
}

// Receives the whole packet, with its first letter, since the names are matched in full. An
// unknown query gets the empty reply, which tells the client that it is not supported.
std::string query(GdbSession& s, std::string_view p) {
    if (p.starts_with("qRcmd,")) {
        const std::optional<std::string> text = command_text(p.substr(6));
        if (!text) return "E01";
        const std::string said = gdb_monitor_command(*text);
        // Command output travels as hexadecimal text. A command that says nothing, as `delete`
        // does, must answer OK, because an empty reply would read as unsupported.
        return said.empty() ? "OK" : hex_text(said);
    }
    // Matched by prefix because the client appends its own features. PacketSize is hexadecimal:
    // 4000 is 16384, the limit gdb_receive names when it refuses a longer packet.
    if (p.starts_with("qSupported"))
        return "PacketSize=4000;qXfer:features:read+;QStartNoAckMode+;ReverseStep+;"
               "ReverseContinue+";
    if (p.starts_with("qXfer:")) return target_xml_part(p.substr(6));
    if (p == "QStartNoAckMode") {
        // The `+` for this very packet has already gone out in packet_received, so
        // acknowledgements end with the next one.
        s.acks = false;
        return "OK";
    }
    if (p == "qAttached") return "1";
    if (p == "qC") return "QC1";
    // The machine is shown as a single thread numbered 1: this gives the list, and qsThreadInfo
    // ends it with "l".
    if (p == "qfThreadInfo") return "m1";
    if (p == "qsThreadInfo") return "l";
    if (p == "qOffsets") return "Text=0;Data=0;Bss=0";
    if (p.starts_with("qSymbol")) return "OK";
    return "";
}

// A reverse continue goes back to the last moment a switched-on breakpoint was reached.
std::string reverse_continue() {
    const HistoryOutcome o =
        history_back_to([] { return debugger_breakpoint_mark(machine.z80_state.pc) == 1; });
    if (o == HistoryOutcome::Done) return stop_reply(kSignalTrap);
    // "replaylog:begin" tells the client that the recorded past ran out before a breakpoint was
    // met.
    return stop_reply(kSignalTrap, "replaylog:begin;");
}

std::string reverse_step() {
    const HistoryOutcome o = history_back_instruction();
    return stop_reply(kSignalTrap, o == HistoryOutcome::Done ? "" : "replaylog:begin;");
}

// The step is finished before this returns, so unlike a continue it is answered at once and
// `running` stays false.
std::string step() {
    debugger_step();
    debugger_take_halt();
    return stop_reply_for(debugger_last_stop());
}

// The reply to a packet; nullopt when none follows now (a continue, a kill).
std::optional<std::string> answer(GdbSession& s, std::string_view p) {
    // An empty string is still sent, as the packet "$#00"; only nullopt sends nothing.
    if (p.empty()) return "";
    const std::string_view args = p.substr(1);
    switch (p[0]) {
        case '?': return stop_reply_for(debugger_last_stop());
        case 'g': return registers_read();
        case 'G': return registers_write(args);
        case 'p': return register_read(args);
        case 'P': return register_write(args);
        case 'm': return memory_read(args);
        case 'M': return memory_write(args);
        case 'Z': return point(args, true);
        case 'z': return point(args, false);
        case 'H':
        case 'T': return "OK";
        case 'q':
        case 'Q': return query(s, p);
        case 's':
            if (!args.empty()) return "E01";  // resuming elsewhere is not done
            return step();
        case 'c':
            if (!args.empty()) return "E01";
            // The old stop is cleared before running, and `running` is set last. No reply goes out
            // here: the client waits for the one from gdb_machine_stopped or interrupt.
            debugger_clear_stop();
            debugger_pass_here();
            s.running = true;
            return std::nullopt;
        case 'b':
            if (args == "s") return reverse_step();
            if (args == "c") return reverse_continue();
            return "";
        case 'D':
            // The OK is still sent after `closed` is set, because send does not look at it;
            // gdb_receive then takes no further bytes.
            s.closed = true;
            s.why_closed = "the debugger detached";
            return "OK";
        case 'k':
            s.closed = true;
            s.why_closed = "the debugger ended the session";
            return std::nullopt;
        default: return "";
    }
}

// Keeps the framed packet, not the bare text, so that a `-` from the client can be met by sending
// the same bytes again.
void send(GdbSession& s, std::string reply, std::string& out) {
    s.last_reply = gdb_packet(reply);
    out += s.last_reply;
}

void close(GdbSession& s, std::string why) {
    s.closed = true;
    s.running = false;
    s.why_closed = std::move(why);
}

// The data of a received packet with its escapes undone.
std::string unescaped(std::string_view data) {
    std::string out;
    // `}` is dropped and the byte after it has bit 5 flipped: "}" and "]" give back "}". A `}` at
    // the very end has nothing to change and is kept as it is.
    for (size_t i = 0; i < data.size(); ++i)
        out +=
            data[i] == '}' && i + 1 < data.size() ? static_cast<char>(data[++i] ^ 0x20) : data[i];
    return out;
}

// Called once both checksum digits are in. The sum was taken over the bytes as received, so it is
// compared before the escapes are undone.
void packet_received(GdbSession& s, std::string& out) {
    if (s.sum != s.check) {
        if (++s.bad_checksums >= kMostBadChecksums) return close(s, "packets with wrong checksums");
        out += '-';
        return;
    }
    s.bad_checksums = 0;
    // Acknowledged before the packet is carried out, so the `+` stands ahead of the reply in
    // `out`.
    if (s.acks) out += '+';
    const std::string data = unescaped(s.packet);
    if (s.running) return;  // nothing but an interrupt is taken while the machine runs
    if (const std::optional<std::string> reply = answer(s, data)) send(s, *reply, out);
}

// Clearing `running` first means a later gdb_machine_stopped finds nothing to report, so one
// continue gets one stop reply. An interrupt while the machine already stands still is ignored.
void interrupt(GdbSession& s, std::string& out) {
    if (!s.running) return;
    s.running = false;
    send(s, stop_reply(kSignalInterrupt), out);
}

}  // namespace

// Accepts "PORT", ":PORT" and "HOST:PORT", the first two with the local host. `host` is written
// even when the result is false; `port` only on success.
bool gdb_parse_place(std::string_view where, std::string& host, uint16_t& port,
                     std::string& error) {
    // Split at the last colon, so a host that has colons itself stays whole: "::1:1234" gives
    // "::1" and 1234.
    const size_t colon = where.rfind(':');
    host = colon == std::string_view::npos ? "" : std::string(where.substr(0, colon));
    if (host.empty()) host = "127.0.0.1";
    const std::string_view digits =
        colon == std::string_view::npos ? where : where.substr(colon + 1);
    // The length limit also refuses long runs of leading zeros; a five-digit number such as 70000
    // is caught by the range test below.
    const auto number = digits.size() <= 5 ? hex_number_of(digits, 10) : std::nullopt;
    if (!number || *number > 0xFFFF) {
        error = "--gdb takes [HOST:]PORT (PORT 0-65535), not " + std::string(where);
        return false;
    }
    port = static_cast<uint16_t>(*number);
    return true;
}

std::string_view gdb_target_xml() {
    return kTargetXml;
}

// Frames data as "$", the escaped data, "#" and two checksum digits. The sum is modulo 256 and
// covers the escaped form, without the "$" and "#": "OK" is 4F + 4B = 9A, hence "$OK#9a".
std::string gdb_packet(std::string_view data) {
    std::string p = "$";
    uint8_t sum = 0;
    for (char c : data) {
        // "#" and "$" would be read as framing and "}" as an escape; "*" marks a run-length repeat
        // in replies. Each goes out as "}" and the byte with bit 5 flipped, so "*" (2A) becomes
        // "}" and 0A.
        if (c == '#' || c == '$' || c == '}' || c == '*') {
            p += '}';
            sum = static_cast<uint8_t>(sum + '}');
            c = static_cast<char>(c ^ 0x20);
        }
        p += c;
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    }
    p += '#';
    append_hex8(p, sum);
    return p;
}

// Takes the bytes one at a time, so a call may hold part of a packet or several. Replies are added
// to `out`, which is not cleared here. Once the session is closed, the rest of the bytes are
// dropped.
void gdb_receive(GdbSession& s, std::string_view bytes, std::string& out) {
    using R = GdbSession::Reading;
    for (const char c : bytes) {
        if (s.closed) return;
        switch (s.reading) {
            case R::Between:
                if (c == '$') {
                    s.reading = R::Data;
                    s.packet.clear();
                    s.sum = 0;
                } else if (c == kInterrupt) {
                    // Only between packets is 03 an interrupt. Inside a packet it is data, for
                    // instance the second half of an escaped "#".
                    interrupt(s, out);
                } else if (c == '-') {
                    // The client did not receive the last reply intact; the stored packet is sent
                    // again without carrying out the command twice.
                    out += s.last_reply;
                } else if (c != '+') {
                    char why[48];
                    std::snprintf(why, sizeof why, "byte %02X outside a packet",
                                  static_cast<uint8_t>(c));
                    return close(s, why);
                }
                break;
            case R::Data:
                if (c == '#') {
                    s.reading = R::Check1;
                } else if (c == '$') {
                    // An escaped "$" arrives as "}" and 04, so a bare one here can only be the
                    // start of another packet.
                    return close(s, "a packet begun inside another");
                } else if (s.packet.size() >= kGdbPacketMost) {
                    return close(s, "a packet longer than 16384 bytes");
                } else {
                    s.packet += c;
                    s.sum = static_cast<uint8_t>(s.sum + static_cast<uint8_t>(c));
                }
                break;
            case R::Check1:
            case R::Check2: {
                const int d = hex_digit(c);
                if (d < 0) return close(s, "a checksum that is not hexadecimal");
                if (s.reading == R::Check1) {
                    // The first digit is the high half, and assigning it also clears what the
                    // previous packet left in `check`.
                    s.check = static_cast<uint8_t>(d << 4);
                    s.reading = R::Check2;
                } else {
                    s.check = static_cast<uint8_t>(s.check | d);
                    s.reading = R::Between;
                    packet_received(s, out);
                }
                break;
            }
        }
    }
}

// To be called when the machine stops by itself. Without a continue in progress it sends nothing,
// since the client expects no stop reply then.
void gdb_machine_stopped(GdbSession& s, std::string& out) {
    if (!s.running) return;
    s.running = false;
    send(s, stop_reply_for(debugger_last_stop()), out);
}

namespace {

// Numbers are shown from 1 while the debugger's lists count from 0. The hits are left out when
// there are none, as for a point just added.
std::string point_line(const char* what, size_t index, const std::string& row, uint32_t hits) {
    return std::string(what) + " " + std::to_string(index + 1) + ": " + row +
           (hits > 0 ? ", " + std::to_string(hits) + " hits" : "") + "\n";
}

std::string list_points() {
    std::string out;
    const auto breaks = debugger_breakpoints();
    for (size_t i = 0; i < breaks.size(); ++i)
        out += point_line("break", i, breakpoint_text(breaks[i]), breaks[i].hits);
    const auto watches = debugger_watchpoints();
    for (size_t i = 0; i < watches.size(); ++i)
        out += point_line("watch", i, watchpoint_text(watches[i]), watches[i].hits);
    return out.empty() ? "no breakpoints or watchpoints\n" : out;
}

// Written by hand, so a command added to gdb_monitor_command needs its line here as well.
constexpr std::string_view kMonitorHelp =
    "break ADDR[,COND][:N]             a breakpoint, with a condition and a hit count\n"
    "watch RANGE[:r|w][,COND][:N]      a memory watchpoint (VALUE, ADDRESS: the access)\n"
    "watch-port PORT[-PORT][:r|w][,COND][:N]  the same for the ports 00-FF\n"
    "list                              the breakpoints and watchpoints, with their hits\n"
    "delete                            removes them all\n"
    "registers                         every register, the T-states and the flags\n"
    "stack                             the calls the machine is in, from the kept past\n"
    "find BYTES|\"TEXT\"                 where in memory they stand\n"
    "who ADDR                          which instruction last wrote the byte\n"
    "profile                           T-states per routine over the kept past\n";

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

}  // namespace

// Splits the text at the first space into a command and its argument; leading spaces are dropped
// first. Faults in the argument come back as text to show, so the client's `monitor` sees a
// message and not an error code.
std::string gdb_monitor_command(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const size_t space = text.find(' ');
    // With no space, `space` is npos and the whole text is the word.
    const std::string_view word = text.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? "" : text.substr(space + 1);
    std::string why;
    if (word == "break") {
        Breakpoint b;
        if (!breakpoint_parse(rest, b, why)) return "break: " + why + "\n";
        const int at = debugger_add_breakpoint(b);
        return point_line("break", static_cast<size_t>(at), breakpoint_text(b), 0);
    }
    if (word == "watch" || word == "watch-port") {
        Watchpoint w;
        const WatchSpace space_of = word == "watch" ? WatchSpace::Memory : WatchSpace::Port;
        if (!watchpoint_parse(rest, space_of, w, why)) return std::string(word) + ": " + why + "\n";
        const int at = debugger_add_watchpoint(w);
        // The row is made from the entry in the debugger's list at the index just returned, not
        // from the local `w`.
        return point_line("watch", static_cast<size_t>(at),
                          watchpoint_text(debugger_watchpoints()[static_cast<size_t>(at)]), 0);
    }
    if (word == "list") return list_points();
    if (word == "registers") return joined(probe_registers());
    if (word == "stack") return joined(probe_call_stack_lines());
    if (word == "find") return joined(probe_find_lines(rest));
    if (word == "profile") return joined(probe_profile_lines());
    if (word == "who") {
        uint16_t address = 0;
        if (!parse_address(rest, address))
            return "who: not an address: " + std::string(rest) + "\n";
        return joined(probe_who_wrote_lines(address));
    }
    // Always removes entry 0, as the rest move up, until the list is empty. This takes the points
    // set by `Z` packets too, not just those made with monitor commands.
    if (word == "delete") {
        while (!debugger_breakpoints().empty()) debugger_remove_breakpoint(0);
        while (!debugger_watchpoints().empty()) debugger_remove_watchpoint(0);
        return "";
    }
    if (word.empty() || word == "help") return std::string(kMonitorHelp);
    return "unknown command: " + std::string(word) + " (monitor help lists them)\n";
}
