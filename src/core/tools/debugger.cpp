/*
 * Decides, between single Z80 instructions, whether the running machine has to stop; one shared
 * record, `dbg`, holds what may stop it. Changes to the lists, the target or the trace end in
 * refresh(), which derives the breakpoint bitmap, the watched pages, the hooks and `active` from
 * them. While `active` is set, a run loops over stops_before(), which tests the program counter,
 * and execute(), which runs one instruction; accesses made meanwhile reach note_access() through
 * the hooks and wait in `pending` until it has finished. Both ways lead to halt(). The text
 * functions turn typed breakpoints and watchpoints into records and back without touching `dbg`.
 */
#include "debugger.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "cpu.h"
#include "dis.h"
#include "history.h"
#include "memory.h"
#include "ports.h"
#include "symbols.h"

namespace {

// What a step over or step out runs to.
struct Target {
    // Address is tested before an instruction runs, Return after one, when the stack pointer shows
    // whether the routine was left.
    enum class Kind : uint8_t { None, Address, Return } kind = Kind::None;
    uint16_t address = 0;
    bool sp_floor = false;  // Address: only with the stack back at or above `sp`
    uint16_t sp = 0;
};

struct Trace {
    uint16_t first = 0, last = 0;
    std::function<void(uint16_t)> sink;
};

struct DebuggerModule {
    std::vector<Breakpoint> breakpoints;
    std::vector<Watchpoint> watchpoints;
    std::bitset<0x10000> break_at;  // addresses of switched-on breakpoints
    bool ports_watched = false;
    Target target;
    Trace trace;
    bool active = false;
    std::function<bool(const DebugStop&)> on_stop;

    DebugStop stop;
    bool halted = false;
    // Wider than an address so that -1 equals no program counter. execute() resets it after one
    // instruction, so coming back to the same address later stops again.
    int32_t resume_pc = -1;  // a run starting here executes it without stopping

    // The instruction being executed while watches listen.
    bool armed = false;
    uint16_t step_pc = 0;
    DebugStop pending;
};
DebuggerModule dbg;

// A run of instructions that take no time would never use up a budget.
constexpr int kStallLimit = 0x10000;

// Bytes read for the debugger's own decisions change nothing.
uint8_t peek(uint16_t address) {
    return mem_peek(address);
}

void memory_access(uint16_t address, uint8_t value, bool write);
void port_access(uint8_t port, uint8_t value, bool write);

// Rebuilds everything from nothing, so that removing one of two overlapping entries leaves the
// other's address or page marked. A change that skips this call leaves stale hooks, or a stale
// `active` that sends debugger_run() down the wrong path.
void refresh() {
    dbg.break_at.reset();
    bool any = false;
    for (const Breakpoint& b : dbg.breakpoints) {
        if (!b.enabled) continue;
        dbg.break_at.set(b.address);
        any = true;
    }
    uint16_t pages = 0;
    dbg.ports_watched = false;
    for (const Watchpoint& w : dbg.watchpoints) {
        if (!w.enabled) continue;
        any = true;
        if (w.space == WatchSpace::Port) {
            dbg.ports_watched = true;
            continue;
        }
        // A page is 4 KB, the top four address bits: 5FF0-6010 marks pages 5 and 6, bits 0060.
        // Accesses elsewhere in a marked page are reported too, so note_access() compares the
        // exact address again.
        for (int page = w.first >> 12; page <= w.last >> 12; ++page) pages |= 1u << page;
    }
    for (int page = 0; page < 16; ++page) mem_set_page_watched(page, (pages >> page) & 1);
    mem_set_watch_hook(pages != 0 ? memory_access : nullptr);
    ports_set_hook(dbg.ports_watched ? port_access : nullptr);
    dbg.active = any || dbg.target.kind != Target::Kind::None || dbg.trace.sink != nullptr;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// CD is CALL, 10 is DJNZ, and the masks cover the eight conditional calls (C4, CC up to FC) and
// the eight RSTs. Block repeats belong here because they set the program counter back to
// themselves until done, so a single step runs one round.
bool is_call_like(uint16_t pc) {
    const uint8_t op = peek(pc);
    if (op == 0xCD || op == 0x10 || (op & 0xC7) == 0xC4 || (op & 0xC7) == 0xC7) return true;
    if (op != 0xED) return false;
    const uint8_t ed = peek(static_cast<uint16_t>(pc + 1));
    return (ed & 0xF4) == 0xB0;  // LDIR, CPIR, INIR, OTIR and their downward forms
}

bool is_return(uint16_t pc) {
    const uint8_t op = peek(pc);
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;
    return op == 0xED && (peek(static_cast<uint16_t>(pc + 1)) & 0xC7) == 0x45;  // RETN, RETI
}

// The signed 16-bit difference works across the wrap of the stack pointer: with the floor at FFFE
// and sp at 0000 it is 2, so sp counts as above.
bool stack_at_or_above(uint16_t floor) {
    return static_cast<int16_t>(machine.z80_state.sp - floor) >= 0;
}

void clear_target() {
    dbg.target = Target{};
    refresh();
}

// Returns false when the handler took the stop and the run goes on. The target is dropped before
// the handler is called, so one set inside the handler survives.
bool halt(const DebugStop& s) {
    dbg.stop = s;
    // A watch stop comes after its instruction, so the one now at the program counter has not been
    // tested and a breakpoint there must still stop the next run. After the other kinds the next
    // run begins by executing where the machine stands.
    if (s.kind != StopKind::Watch) dbg.resume_pc = s.pc;
    if (dbg.target.kind != Target::Kind::None) clear_target();
    // A front end may take the stop and go on (a runner printing every hit).
    if (dbg.on_stop && dbg.on_stop(s)) return false;
    dbg.halted = true;
    return true;
}

// Whether the instruction at `pc` is not to be executed now.
bool stops_before(uint16_t pc) {
    // A breakpoint where a step over or a run to ends is reached all the same: its hit
    // counts, and when it stops the machine the stop is its own.
    if (dbg.break_at.test(pc)) {
        // The bitmap says that some enabled breakpoint is here; the scan finds which. Several may
        // share the address, and list order decides: once one calls halt(), those after it are not
        // counted for this pass.
        for (size_t i = 0; i < dbg.breakpoints.size(); ++i) {
            Breakpoint& b = dbg.breakpoints[i];
            if (!b.enabled || b.address != pc || !condition_holds(b.condition)) continue;
            if (++b.hits >= b.hit_count)
                return halt({StopKind::Breakpoint, static_cast<int>(i), pc, pc});
        }
    }
    if (dbg.target.kind == Target::Kind::Address && pc == dbg.target.address &&
        (!dbg.target.sp_floor || stack_at_or_above(dbg.target.sp)))
        return halt({StopKind::Target, -1, pc, pc});
    return false;
}

// One instruction with the watches listening; true when something stopped the machine.
// `run_one` runs the instruction and says whether more are to follow.
bool execute(uint16_t pc, const std::function<bool()>& run_one, bool& more) {
    const bool leaving = dbg.target.kind == Target::Kind::Return && is_return(pc);
    if (dbg.trace.sink && pc >= dbg.trace.first && pc <= dbg.trace.last) dbg.trace.sink(pc);
    dbg.step_pc = pc;
    dbg.pending = DebugStop{};
    dbg.armed = true;
    more = run_one();
    dbg.armed = false;
    // The pass granted to one instruction is used up. This must come before the halts below, which
    // may grant a new one.
    dbg.resume_pc = -1;
    if (dbg.pending.kind == StopKind::Watch) {
        DebugStop s = dbg.pending;
        s.pc = machine.z80_state.pc;
        return halt(s);
    }
    // Above the stack the step out began with: the current routine's return address is gone.
    if (leaving && static_cast<int16_t>(machine.z80_state.sp - dbg.target.sp) > 0)
        return halt({StopKind::Target, -1, machine.z80_state.pc, pc});
    return false;
}

// Turns an access into a pending stop when a watchpoint wants it. The counter stands last, behind
// ||, so an access whose condition is false is no hit; nor are further accesses of a step that
// already has its stop.
void note_access(WatchSpace space, uint16_t address, uint8_t value, bool write) {
    if (dbg.pending.kind != StopKind::None) return;  // the first access of a step is shown
    for (size_t i = 0; i < dbg.watchpoints.size(); ++i) {
        Watchpoint& w = dbg.watchpoints[i];
        if (!w.enabled || w.space != space || address < w.first || address > w.last) continue;
        if (!(write ? w.on_write : w.on_read)) continue;
        if (!condition_holds(w.condition, {address, value}) || ++w.hits < w.hit_count) continue;
        dbg.pending = {
            StopKind::Watch, static_cast<int>(i), 0, dbg.step_pc, space, write, address, value};
        return;
    }
}

}  // namespace

// Blanks around the digits are accepted, a sign is not. `at != end` rejects a tail as in "5x", and
// 4294967296 fails as out of range. `out` is written on success alone, so callers keep their
// default.
bool hit_count_parse(std::string_view text, uint32_t& out) {
    const std::string_view digits = trimmed(text);
    uint32_t n = 0;
    const char* end = digits.data() + digits.size();
    const auto [at, ec] = std::from_chars(digits.data(), end, n);
    if (digits.empty() || ec != std::errc() || at != end) return false;
    out = n;
    return true;
}

namespace {

// The ":COUNT" at the end of a breakpoint's or watchpoint's text; neither an address, a
// range nor a condition has a colon in it.
bool take_count(std::string_view& rest, uint32_t& count, std::string& error) {
    // Cuts the count off `rest` so that the condition is parsed without it: ",B<3:2" gives 2 and
    // leaves ",B<3". Without a colon `count` keeps its value.
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view digits = rest.substr(colon + 1);
    if (!hit_count_parse(digits, count)) {
        error =
            "not a hit count: " + std::string(trimmed(digits)) + " (a whole number, 0-4294967295)";
        return false;
    }
    rest = rest.substr(0, colon);
    return true;
}

// ",CONDITION" after the address or range; nothing after it but the count.
bool take_condition(std::string_view& rest, Condition& condition, ConditionFor use,
                    std::string& error) {
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return true;
    if (!condition_parse(rest.substr(comma + 1), condition, error, use)) return false;
    rest = rest.substr(0, comma);
    return true;
}

}  // namespace

// Splits at the first comma. The count comes from the part after it if there is one, as in
// "6003,B<3:2", otherwise from the address part, as in "6003:5". The work is done on a local
// record, so a failed parse leaves `out` as it was.
bool breakpoint_parse(std::string_view text, Breakpoint& out, std::string& error) {
    std::string_view rest = trimmed(text);
    Breakpoint b;
    const size_t comma = rest.find(',');
    std::string_view head = rest.substr(0, comma);
    std::string_view tail =
        comma == std::string_view::npos ? std::string_view{} : rest.substr(comma);
    if (!take_count(comma == std::string_view::npos ? head : tail, b.hit_count, error) ||
        !take_condition(tail, b.condition, ConditionFor::Breakpoint, error))
        return false;
    if (!parse_address(trimmed(head), b.address)) {
        error = "not an address: " + std::string(trimmed(head));
        return false;
    }
    out = std::move(b);
    return true;
}

bool watchpoint_parse(std::string_view text, WatchSpace space, Watchpoint& out,
                      std::string& error) {
    std::string_view rest = trimmed(text);
    Watchpoint w;
    w.space = space;
    const size_t comma = rest.find(',');
    std::string_view head = rest.substr(0, comma);
    std::string_view tail =
        comma == std::string_view::npos ? std::string_view{} : rest.substr(comma);
    if (comma != std::string_view::npos &&
        (!take_count(tail, w.hit_count, error) ||
         !take_condition(tail, w.condition, ConditionFor::Watchpoint, error)))
        return false;
    // Without a condition the range may be followed by its kind, its count or both.
    for (int parts = 0; parts < 2; ++parts) {
        // Peels parts off the right end: "E0-E7:r:3" gives the count 3 in the first round and the
        // kind r in the second, leaving E0-E7. A count is taken in the first round alone and not
        // when a comma follows, so "E0-E7:3:r" is an error.
        const size_t colon = head.rfind(':');
        if (colon == std::string_view::npos) break;
        const std::string_view last = trimmed(head.substr(colon + 1));
        if ((last == "r" || last == "w") && w.on_read && w.on_write) {
            w.on_read = last == "r";
            w.on_write = last == "w";
        } else if (comma != std::string_view::npos || parts > 0 ||
                   !hit_count_parse(last, w.hit_count)) {
            error = "not r, w or a hit count: " + std::string(last) + " (in " +
                    std::string(trimmed(text)) + ")";
            return false;
        }
        head = head.substr(0, colon);
    }
    const std::string_view range = trimmed(head);
    if (!parse_range(range, w.first, w.last)) {
        error = "not an address or FIRST-LAST: " + std::string(range);
        return false;
    }
    if (space == WatchSpace::Port && (w.first > 0xFF || w.last > 0xFF)) {
        error = "a port is 00-FF, not " + std::string(range);
        return false;
    }
    out = std::move(w);
    return true;
}

namespace {

// Counts 0 and 1 both mean the first hit, so neither is written; read back, the count is the
// default 0.
std::string condition_and_count(const Condition& c, uint32_t hit_count) {
    std::string text;
    if (!c.text.empty()) text += "," + c.text;
    if (hit_count > 1) text += ":" + std::to_string(hit_count);
    return text;
}

std::string hex_of(const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string breakpoint_text(const Breakpoint& b) {
    return hex_of("%04X", b.address) + condition_and_count(b.condition, b.hit_count);
}

std::string watchpoint_text(const Watchpoint& w) {
    const char* format = w.space == WatchSpace::Port ? "%02X" : "%04X";
    std::string text = hex_of(format, w.first);
    if (w.last != w.first) text += "-" + hex_of(format, w.last);
    if (w.on_read != w.on_write) text += w.on_read ? ":r" : ":w";
    return text + condition_and_count(w.condition, w.hit_count);
}

// Replacing the whole record also drops the stop handler and the trace sink, so they have to be
// set again afterwards.
void debugger_power_on() {
    dbg = DebuggerModule{};
    refresh();
}

int debugger_add_breakpoint(const Breakpoint& b) {
    dbg.breakpoints.push_back(b);
    dbg.breakpoints.back().hits = 0;
    refresh();
    return static_cast<int>(dbg.breakpoints.size()) - 1;
}

int debugger_add_watchpoint(const Watchpoint& w) {
    Watchpoint added = w;
    // Matching needs first <= last; a reversed pair would match no address and mark no page.
    if (added.first > added.last) std::swap(added.first, added.last);
    if (added.space == WatchSpace::Port) added.last = std::min<uint16_t>(added.last, 0xFF);
    dbg.watchpoints.push_back(added);
    refresh();
    return static_cast<int>(dbg.watchpoints.size()) - 1;
}

// The span looks straight into the vector, so take it anew after adding or removing an entry.
std::span<const Breakpoint> debugger_breakpoints() {
    return dbg.breakpoints;
}
std::span<const Watchpoint> debugger_watchpoints() {
    return dbg.watchpoints;
}

void debugger_enable_breakpoint(int index, bool enabled) {
    if (index < 0 || index >= static_cast<int>(dbg.breakpoints.size())) return;
    dbg.breakpoints[index].enabled = enabled;
    refresh();
}

void debugger_enable_watchpoint(int index, bool enabled) {
    if (index < 0 || index >= static_cast<int>(dbg.watchpoints.size())) return;
    dbg.watchpoints[index].enabled = enabled;
    refresh();
}

// Entries behind the removed one move down by one, so indices kept elsewhere, such as the one in
// the last stop, may then mean another breakpoint.
void debugger_remove_breakpoint(int index) {
    if (index < 0 || index >= static_cast<int>(dbg.breakpoints.size())) return;
    dbg.breakpoints.erase(dbg.breakpoints.begin() + index);
    refresh();
}

void debugger_remove_watchpoint(int index) {
    if (index < 0 || index >= static_cast<int>(dbg.watchpoints.size())) return;
    dbg.watchpoints.erase(dbg.watchpoints.begin() + index);
    refresh();
}

void debugger_toggle_breakpoint(uint16_t address) {
    const auto at = [address](const Breakpoint& b) { return b.address == address; };
    if (std::any_of(dbg.breakpoints.begin(), dbg.breakpoints.end(), at)) {
        std::erase_if(dbg.breakpoints, at);
        refresh();
        return;
    }
    debugger_add_breakpoint(breakpoint_at(address));
}

int debugger_breakpoint_mark(uint16_t address) {
    if (dbg.break_at.test(address)) return 1;
    for (const Breakpoint& b : dbg.breakpoints)
        if (b.address == address) return 2;
    return 0;
}

bool debugger_run(int32_t budget) {
    if (!dbg.active) {
        z80_run(budget);
        return false;
    }
    // Elapsed time is an unsigned difference, which stays right when the low 32 bits of the clock
    // wrap: from FFFFFFF0 to 00000010 is 20 hex.
    const uint32_t start = static_cast<uint32_t>(machine.z80_state.t_states);
    return debugger_run_each([&] {
        z80_run(0);
        return static_cast<int32_t>(static_cast<uint32_t>(machine.z80_state.t_states) - start) <
               budget;
    });
}

bool debugger_run_each(const std::function<bool()>& run_one) {
    dbg.halted = false;
    int stalled = 0;
    for (;;) {
        const uint16_t pc = machine.z80_state.pc;
        // Without the test on `resume_pc` a run continued from a breakpoint would stop there again
        // at once and count another hit.
        if (pc != dbg.resume_pc && stops_before(pc)) return true;
        const uint32_t before = static_cast<uint32_t>(machine.z80_state.t_states);
        bool more = false;
        if (execute(pc, run_one, more)) return true;
        // An unchanged clock adds one, a moving clock sets the counter back to 0; at the limit the
        // run ends and reports no stop.
        stalled = static_cast<uint32_t>(machine.z80_state.t_states) == before ? stalled + 1 : 0;
        if (!more || stalled >= kStallLimit) return false;
    }
}

const DebugStop& debugger_last_stop() {
    return dbg.stop;
}

void debugger_pass_here() {
    dbg.resume_pc = machine.z80_state.pc;
}

// Leaves `resume_pc` alone, so the next run still passes the breakpoint the machine stands at.
void debugger_clear_stop() {
    dbg.stop = DebugStop{};
    dbg.halted = false;
}

bool debugger_take_halt() {
    const bool halted = dbg.halted;
    dbg.halted = false;
    return halted;
}

void debugger_set_stop_handler(std::function<bool(const DebugStop&)> handler) {
    dbg.on_stop = std::move(handler);
}

void debugger_refresh_hooks() {
    refresh();
}

bool debugger_active() {
    return dbg.active;
}

// Calls execute() without stops_before(), which is how breakpoints are passed, and uncounted.
void debugger_step() {
    debugger_clear_stop();
    bool more = false;
    execute(
        machine.z80_state.pc,
        [] {
            history_step();
            return false;
        },
        more);
    dbg.halted = false;
}

bool debugger_step_over() {
    const uint16_t pc = machine.z80_state.pc;
    if (!is_call_like(pc)) {
        debugger_step();
        return false;
    }
    const uint16_t next = static_cast<uint16_t>(pc + dis_length(pc));
    const uint16_t sp = machine.z80_state.sp;
    debugger_step();
    // One step was enough when a conditional call was not taken, DJNZ fell through or a block
    // instruction did its last round. A watch stop ends the command too, with no target set.
    if (machine.z80_state.pc == next || dbg.stop.kind != StopKind::None) return false;
    // The stack floor keeps recursion from ending the step early. With sp at F000 before the call,
    // an inner return to `next` with sp at EFFC is 4 below and runs on; the outer one restores
    // F000 and stops.
    dbg.target = {Target::Kind::Address, next, true, sp};
    refresh();
    return true;
}

void debugger_step_out() {
    // The present stack pointer is the mark. From F000 a nested call goes to EFFE and returns to
    // F000, which is not above it; the routine's own return gives F002 and stops.
    dbg.target = {Target::Kind::Return, 0, false, machine.z80_state.sp};
    refresh();
}

void debugger_run_to(uint16_t address) {
    dbg.target = {Target::Kind::Address, address, false, 0};
    refresh();
}

void debugger_cancel_target() {
    clear_target();
}

void debugger_set_trace(uint16_t first, uint16_t last, std::function<void(uint16_t)> sink) {
    dbg.trace = {std::min(first, last), std::max(first, last), std::move(sink)};
    refresh();
}

std::string debugger_trace_line() {
    const Z80State& r = machine.z80_state;
    std::string line;
    disassemble_line(r.pc, line);
    line.erase(0, 1);  // no monitor gutter
    constexpr size_t kRegistersColumn = 40;
    // A text longer than the column still gets one blank before the registers; resizing to a plain
    // 40 would cut it off.
    line.resize(std::max(line.size() + 1, kRegistersColumn), ' ');
    char regs[96];
    std::snprintf(regs, sizeof regs, "AF:%04X BC:%04X DE:%04X HL:%04X IX:%04X IY:%04X SP:%04X",
                  r.af, r.bc, r.de, r.hl, r.ix, r.iy, r.sp);
    line += regs;
    // After the registers, so that their columns stay where a reader's tools expect them.
    if (const std::string names = dis_names(r.pc); !names.empty()) line += "  ; " + names;
    return line;
}

namespace {

void memory_access(uint16_t address, uint8_t value, bool write) {
    if (!dbg.armed) return;
    if (!write) {
        // The instruction's own bytes are fetched, not read as data.
        const uint16_t offset = static_cast<uint16_t>(address - dbg.step_pc);
        // The 16-bit offset also fits an instruction that wraps past the end of memory: from FFFF,
        // the byte at 0001 has offset 2. Addresses below the instruction give large offsets and go
        // on to note_access().
        if (offset < dis_length(dbg.step_pc)) return;
    }
    note_access(WatchSpace::Memory, address, value, write);
}

void port_access(uint8_t port, uint8_t value, bool write) {
    if (dbg.armed && dbg.ports_watched) note_access(WatchSpace::Port, port, value, write);
}

}  // namespace
