// The call stack, the last writer of a byte and the time per routine all come from one
// walk through the kept past (history_replay), instruction by instruction, so that they
// are what the machine did, not what its stack's bytes suggest.
#include "probe.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "cpu.h"
#include "debugger.h"
#include "dis.h"
#include "history.h"
#include "memory.h"
#include "symbols.h"

namespace {

// Answers questions about the machine as lines of text, from its registers, its memory and its
// kept past. The questions about the past share one pattern: callbacks in a HistoryVisitor note
// the state ahead of each instruction, compare it once the instruction has run, and allow for
// changes from outside; history_replay drives them, and the findings become text afterwards.
// Within the callbacks machine.z80_state is the replayed moment, and after the replay it is the
// present again, which is why ages are taken from it then. Memory is read with mem_peek
// throughout.
std::string hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

// An address with its label, as the runner prints one.
std::string named(uint16_t address) {
    const std::string_view name = symbol_for(address);
    return name.empty() ? hex4(address) : hex4(address) + " (" + std::string(name) + ")";
}

// Low byte first, as the Z80 stores words: 34h then 12h gives 1234h. At FFFFh the high byte comes
// from 0000h.
uint16_t peek_word(uint16_t at) {
    return static_cast<uint16_t>(mem_peek(at) | mem_peek(static_cast<uint16_t>(at + 1)) << 8);
}

double seconds_of(uint32_t t_states) {
    return t_states / static_cast<double>(machine.z80_state.clock_hz);
}

std::string kept_span_text() {
    char text[64];
    std::snprintf(text, sizeof text, "the last %.1f s kept",
                  seconds_of(history_figures().kept_t_states));
    return text;
}

// A call the instruction at `pc` makes with the flags as they stand: CALL, a CALL whose
// condition holds, RST.
bool call_taken(uint16_t pc, uint16_t& target) {
    // Has to be asked before the instruction runs, while the flags are those its condition will
    // test. `target` is left alone when no call is made.
    const uint8_t op = mem_peek(pc);
    // RST is 11ttt111 in binary, and its middle bits in place are the target: EFh calls 0028h.
    if ((op & 0xC7) == 0xC7) {
        target = op & 0x38;
        return true;
    }
    // CALL cc is 11ccc100; the plain CALL, CDh, does not fit that pattern and needs its own test.
    if (op != 0xCD && (op & 0xC7) != 0xC4) return false;
    if (op != 0xCD) {
        const auto f = static_cast<uint8_t>(machine.z80_state.af);
        constexpr uint8_t kMasks[4] = {0x40, 0x01, 0x04, 0x80};  // Z, C, P/V, S
        const int y = (op >> 3) & 7;
        // The upper two condition bits pick the flag and the lowest the state it must have: DCh
        // gives y = 3, so mask 01h and wanted set, which is CALL C; D4h gives y = 2, the same flag
        // wanted clear.
        if (((f & kMasks[y >> 1]) != 0) != ((y & 1) != 0)) return false;
    }
    target = peek_word(static_cast<uint16_t>(pc + 1));
    return true;
}

// LD SP,nn and LD SP,HL/IX/IY: a new stack, under which no call waits.
bool sets_stack(uint16_t pc) {
    const uint8_t op = mem_peek(pc);
    if (op == 0x31 || op == 0xF9) return true;
    return (op == 0xDD || op == 0xFD) && mem_peek(static_cast<uint16_t>(pc + 1)) == 0xF9;
}

// The writes to one byte, heard through the memory hook while the past replays.
struct WriteWatch {
    uint16_t address = 0;
    uint16_t pc = 0;  // of the instruction being replayed
    bool written = false;
    uint16_t by = 0;
    uint8_t value = 0;
    uint32_t when = 0;
    uint32_t t_start = 0;
};
WriteWatch write_watch;

void heard(uint16_t address, uint8_t value, bool write) {
    // Whole pages of 4096 bytes are watched, so writes to the neighbours arrive here too. A later
    // match overwrites an earlier one, which leaves the last write at the end.
    if (!write || address != write_watch.address) return;
    write_watch.written = true;
    write_watch.by = write_watch.pc;
    write_watch.value = value;
    write_watch.when = write_watch.t_start;
}

// Empty for the other outcomes, which callers take as leave to go on.
std::string outcome_problem(HistoryOutcome o) {
    if (o == HistoryOutcome::Nothing) return "nothing of the past is kept";
    if (o == HistoryOutcome::Failed) return "the past did not replay as it went";
    return {};
}

}  // namespace

std::vector<std::string> probe_registers() {
    const Z80State& r = machine.z80_state;
    const auto f = static_cast<uint8_t>(r.af);
    char line[3][128];
    std::snprintf(line[0], sizeof line[0],
                  "PC:%04X SP:%04X AF:%04X BC:%04X DE:%04X HL:%04X IX:%04X IY:%04X", r.pc, r.sp,
                  r.af, r.bc, r.de, r.hl, r.ix, r.iy);
    std::snprintf(line[1], sizeof line[1],
                  "AF':%04X BC':%04X DE':%04X HL':%04X I:%02X R:%02X IM:%d IFF1:%d IFF2:%d",
                  r.af_alt, r.bc_alt, r.de_alt, r.hl_alt, r.i, cpu_next_r(), r.im, r.iff1, r.iff2);
    std::string flags;
    constexpr std::string_view kNames = "SZ5H3PNC";
    for (int bit = 7; bit >= 0; --bit) {
        const char name = kNames[static_cast<size_t>(7 - bit)];
        // Bits 5 and 3 keep their places in kNames so that the index follows the bit number, but
        // are not shown: F = 41h reads "S- Z+ H- P- N- C+".
        if (name == '5' || name == '3') continue;
        flags += name;
        flags += (f >> bit) & 1 ? '+' : '-';
        flags += ' ';
    }
    std::snprintf(line[2], sizeof line[2], "T-states:%u  flags %s",
                  static_cast<unsigned>(r.t_states), flags.c_str());
    return {line[0], line[1], line[2]};
}

// Follows calls by the stack slot holding each return address instead of looking for return
// instructions, so a routine left by POP or by a moved SP is dropped as well. If the replay did
// not succeed, the result has `known` false and no frames.
CallStack probe_call_stack() {
    CallStack stack;
    std::vector<CallFrame> frames;  // outermost first while replaying
    bool whole = false;
    uint16_t pc = 0, sp = 0;
    bool call = false, nmi_due = false;
    uint16_t target = 0;
    HistoryVisitor visit;
    // What the instruction is about to do is read here; afterwards SP and the flags may have
    // changed.
    visit.before = [&] {
        const Z80State& r = machine.z80_state;
        pc = r.pc;
        sp = r.sp;
        call = call_taken(pc, target);
        nmi_due = r.nmi_request != 0 && r.nmi_taken == 0;
        // A fresh stack has no older callers beneath it, so from here on the list is complete.
        if (sets_stack(pc)) {
            frames.clear();
            whole = true;
        }
    };
    visit.after = [&] {
        const Z80State& r = machine.z80_state;
        const bool nmi = nmi_due && r.nmi_taken != 0;
        // The stack as the instruction left it, before an NMI pushed onto it.
        const uint16_t sp_after = nmi ? static_cast<uint16_t>(r.sp + 2) : r.sp;
        // A return address above the stack has been taken off it: that call is over.
        std::erase_if(frames, [&](const CallFrame& c) {
            // The signed 16-bit difference holds across the wrap: for a slot at FFFEh, a return
            // leaves SP at 0000h, the difference is 2 and the call is over. Deeper pushes make it
            // negative, and the call stays.
            return static_cast<int16_t>(sp_after - c.slot) > 0;
        });
        // A call counts only if SP went down by exactly the two bytes of its return address.
        if (call && sp_after == static_cast<uint16_t>(sp - 2))
            frames.push_back(
                {pc, target, static_cast<uint16_t>(pc + dis_length(pc)), sp_after, false});
        // Added after the sweep above, which would have removed it: its slot lies 2 below
        // sp_after. It follows a call made by the same instruction, as the inner of the two. 0066h
        // is the Z80's fixed NMI entry, and the return address stands in for the call address.
        if (nmi) frames.push_back({peek_word(r.sp), 0x0066, peek_word(r.sp), r.sp, true});
    };
    // The change may have replaced the stack, so calls gathered so far no longer count and the
    // list is open-ended again.
    visit.outside = [&] {
        frames.clear();
        whole = false;
    };
    const HistoryOutcome o = history_replay(visit);
    stack.known = o == HistoryOutcome::Done;
    if (!stack.known) return stack;
    // Reversed, so that the innermost call comes first.
    stack.frames.assign(frames.rbegin(), frames.rend());
    stack.whole = whole;
    return stack;
}

std::vector<std::string> probe_call_stack_lines() {
    const CallStack stack = probe_call_stack();
    std::vector<std::string> lines;
    lines.push_back("at " + named(machine.z80_state.pc));
    if (!stack.known) {
        lines.push_back("calls unknown: nothing of the past is kept, or it did not replay");
        return lines;
    }
    for (const CallFrame& c : stack.frames) {
        if (c.nmi)
            lines.push_back("NMI after " + named(c.call) + ", back to " + named(c.ret) +
                            " [stack " + hex4(c.slot) + "]");
        else
            lines.push_back("called from " + named(c.call) + " into " + named(c.routine) +
                            ", back to " + named(c.ret) + " [stack " + hex4(c.slot) + "]");
    }
    if (!stack.whole) lines.push_back("(calls made before " + kept_span_text() + " may lie below)");
    return lines;
}

bool probe_parse_bytes(std::string_view text, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The length test keeps a lone quote from being taken as both ends. An empty "" passes here
    // and is refused by the size check at the end.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        for (const char c : text.substr(1, text.size() - 2))
            bytes.push_back(static_cast<uint8_t>(c));
    } else {
        std::string digits;
        // Separators go before the pairing, so "CD 75 03", "CD,75,03" and "CD7503" give the same
        // three bytes, while "CD 7" has an odd digit and fails.
        for (const char c : text)
            if (c != ' ' && c != ',') digits += c;
        if (digits.size() % 2 != 0) {
            error = "bytes are pairs of hexadecimal digits, or \"TEXT\": " + std::string(text);
            return false;
        }
        for (size_t i = 0; i < digits.size(); i += 2) {
            unsigned v = 0;
            // sscanf alone would take "5G" as 5, so both characters must be hexadecimal digits
            // too.
            if (std::sscanf(digits.substr(i, 2).c_str(), "%2x", &v) != 1 ||
                !std::isxdigit(static_cast<unsigned char>(digits[i])) ||
                !std::isxdigit(static_cast<unsigned char>(digits[i + 1]))) {
                error = "not hexadecimal bytes: " + std::string(text);
                return false;
            }
            bytes.push_back(static_cast<uint8_t>(v));
        }
    }
    if (bytes.empty() || bytes.size() > 256) {
        error = "1 to 256 bytes are looked for, not " + std::to_string(bytes.size());
        return false;
    }
    return true;
}

bool probe_find(const std::vector<uint8_t>& bytes, uint16_t from, uint16_t& found) {
    // No bytes would match at once at the first place.
    if (bytes.empty()) return false;
    // Each of the 65536 starting places is tried once, wrapping past FFFFh, and a match may itself
    // run over from FFFFh to 0000h.
    for (uint32_t i = 0; i < 0x10000; ++i) {
        const auto at = static_cast<uint16_t>(from + i);
        size_t n = 0;
        while (n < bytes.size() && mem_peek(static_cast<uint16_t>(at + n)) == bytes[n]) ++n;
        if (n == bytes.size()) {
            found = at;
            return true;
        }
    }
    return false;
}

std::vector<std::string> probe_find_lines(std::string_view query, size_t most) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!probe_parse_bytes(query, bytes, error)) return {error};
    std::vector<std::string> lines;
    uint32_t from = 0;
    uint16_t at = 0;
    // probe_find wraps, so a match below `from` means the top was reached: with matches at 1000h
    // and 8000h, the search from 8001h comes back with 1000h and the loop ends. `from` is 32 bits
    // wide so that a match at FFFFh can move it to 10000h.
    while (from < 0x10000 && probe_find(bytes, static_cast<uint16_t>(from), at) && at >= from) {
        // Tested once a further match is known, so the note appears only when something is left
        // out.
        if (lines.size() == most) {
            lines.push_back("... and more");
            break;
        }
        lines.push_back(named(at));
        from = uint32_t{at} + 1;
    }
    if (lines.empty()) lines.push_back("not found");
    return lines;
}

std::vector<std::string> probe_who_wrote_lines(uint16_t address) {
    write_watch = WriteWatch{};
    write_watch.address = address;
    bool outside = false;
    uint32_t outside_when = 0;
    int last = -1;  // the byte after the instruction replayed last
    HistoryVisitor visit;
    visit.before = [&] {
        write_watch.pc = machine.z80_state.pc;
        write_watch.t_start = static_cast<uint32_t>(machine.z80_state.t_states);
    };
    visit.after = [&] {
        // A write by the program after the outside change takes its place as the latest event.
        outside = outside && !write_watch.written;
        last = mem_peek(address);
    };
    visit.outside = [&] {
        // An outside change is noticed by the byte's value alone, so one that leaves it equal is
        // passed over; with no instruction replayed yet there is nothing to compare with. The
        // program's writes count even if they store the same value.
        if (last < 0 || mem_peek(address) == last) return;
        outside = true;
        write_watch.written = false;
        outside_when = static_cast<uint32_t>(machine.z80_state.t_states);
    };
    // The byte's page heard by the hook while the past replays; the debugger's own after.
    for (int page = 0; page < 16; ++page) mem_set_page_watched(page, page == address >> 12);
    mem_set_watch_hook(heard);
    const HistoryOutcome o = history_replay(visit);
    // Done before the outcome is looked at, so that the debugger's hooks are back after a failed
    // replay too.
    debugger_refresh_hooks();
    const uint32_t now = static_cast<uint32_t>(machine.z80_state.t_states);
    if (const std::string why = outcome_problem(o); !why.empty()) return {why};
    char ago[64];
    if (write_watch.written) {
        // Unsigned subtraction gives the right age even if the 32-bit T-state count wrapped in
        // between.
        std::snprintf(ago, sizeof ago, "%.3f s (%u T-states) ago",
                      seconds_of(now - write_watch.when), now - write_watch.when);
        char value[8];
        std::snprintf(value, sizeof value, "%02X", write_watch.value);
        return {named(address) + " was last written with " + value + " by the instruction at " +
                named(write_watch.by) + ", " + ago};
    }
    if (outside) {
        std::snprintf(ago, sizeof ago, "%.3f s ago", seconds_of(now - outside_when));
        return {named(address) + " was last changed from outside (a command or a loaded file), " +
                ago};
    }
    return {named(address) + " was not written within " + kept_span_text()};
}

// Charges each instruction's T-states to its address, then sums the addresses by routine. At most
// `most` routines are returned, after two heading lines.
std::vector<std::string> probe_profile_lines(size_t most) {
    std::vector<uint64_t> spent(0x10000, 0);
    std::vector<uint32_t> ran(0x10000, 0);
    uint16_t pc = 0;
    uint32_t t = 0;
    HistoryVisitor visit;
    visit.before = [&] {
        pc = machine.z80_state.pc;
        t = static_cast<uint32_t>(machine.z80_state.t_states);
    };
    visit.after = [&] {
        spent[pc] += static_cast<uint32_t>(machine.z80_state.t_states) - t;
        ++ran[pc];
    };
    const HistoryOutcome o = history_replay(visit);
    if (const std::string why = outcome_problem(o); !why.empty()) return {why};
    std::map<std::string, uint64_t> by_routine;
    uint64_t total = 0;
    for (uint32_t a = 0; a < 0x10000; ++a) {
        if (spent[a] == 0) continue;
        const std::string_view name = symbol_routine(static_cast<uint16_t>(a));
        // Addresses that belong to no routine are summed in one row.
        by_routine[name.empty() ? "(no label)" : std::string(name)] += spent[a];
        total += spent[a];
    }
    std::vector<std::pair<uint64_t, std::string>> sorted;
    for (const auto& [name, time] : by_routine) sorted.emplace_back(time, name);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        // Longest time first; equal times go by name, so the order is the same at each call.
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    char line[128];
    std::vector<std::string> lines;
    std::snprintf(line, sizeof line,
                  "T-states in each routine over %s (%llu T-states):", kept_span_text().c_str(),
                  static_cast<unsigned long long>(total));
    lines.push_back(line);
    std::snprintf(line, sizeof line, "%-24s %12s %7s %9s", "routine", "T-states", "share",
                  "entries");
    lines.push_back(line);
    for (size_t i = 0; i < sorted.size() && i < most; ++i) {
        const auto& [time, name] = sorted[i];
        uint16_t start = 0;
        // Entries are how often the instruction at the routine's first address ran, so a loop that
        // jumps back to that address counts as well. Without a known address it is 0.
        const uint32_t entries = symbol_value(name, start) ? ran[start] : 0;
        // Names are cut at 24 characters to keep the columns in line. The share is of all
        // routines, including those past `most`: 250 of 1000 T-states is 25.00%.
        std::snprintf(line, sizeof line, "%-24.24s %12llu %6.2f%% %9u", name.c_str(),
                      static_cast<unsigned long long>(time),
                      100.0 * time / std::max<uint64_t>(total, 1), entries);
        lines.push_back(line);
    }
    return lines;
}
