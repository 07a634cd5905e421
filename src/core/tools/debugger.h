// Breakpoints, watchpoints and the stepping commands beside the monitor's single step.
//
// With nothing set the machine runs as before: debugger_run is z80_run. While a
// breakpoint, watchpoint, run target or trace is active it runs one instruction at a
// time and looks at the program counter before each; watched memory pages are taken off
// the processor's fast path so that their accesses reach mem_read and mem_write, which
// tell the hook the debugger installs there (as it installs one on the ports).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "condition.h"

struct Breakpoint {
    uint16_t address = 0;
    bool enabled = true;
    Condition condition;
    uint32_t hit_count = 0;  // stops from this hit on (0 and 1: the first)
    uint32_t hits = 0;       // times reached with the condition true
};

// A plain breakpoint: no condition, the first hit stops.
inline Breakpoint breakpoint_at(uint16_t address) {
    Breakpoint b;
    b.address = address;
    return b;
}

// A hit count as typed: decimal, 0 to 4294967295.
bool hit_count_parse(std::string_view text, uint32_t& out);
// A breakpoint in one text, ADDRESS[,CONDITION][:COUNT]: "key_scan", "6003,B<3",
// "6003:5", "6003,(HL)>=A9:5". False with a reason in `error`.
bool breakpoint_parse(std::string_view text, Breakpoint& out, std::string& error);

enum class WatchSpace : uint8_t { Memory, Port };
struct Watchpoint {
    WatchSpace space = WatchSpace::Memory;
    uint16_t first = 0, last = 0;  // inclusive; ports 0-FF
    bool on_read = true, on_write = true;
    bool enabled = true;
    Condition condition;     // looked at with each access, which it may name (VALUE)
    uint32_t hit_count = 0;  // stops from this hit on (0 and 1: the first)
    uint32_t hits = 0;       // accesses with the condition true
};
// A watchpoint without a condition: each access of its kinds in the range stops.
inline Watchpoint watch_range(WatchSpace space, uint16_t first, uint16_t last, bool on_read,
                              bool on_write) {
    Watchpoint w;
    w.space = space;
    w.first = first;
    w.last = last;
    w.on_read = on_read;
    w.on_write = on_write;
    return w;
}
// A watchpoint in one text, RANGE[:r|w][,CONDITION][:COUNT]: "5100:w,VALUE=0",
// "E0-E7:r:3"; for ports the range lies within 00-FF. False with a reason in `error`.
bool watchpoint_parse(std::string_view text, WatchSpace space, Watchpoint& out, std::string& error);

// The texts breakpoint_parse and watchpoint_parse read back: "6003,B<3:2", "5100:w,VALUE=0".
std::string breakpoint_text(const Breakpoint& b);
std::string watchpoint_text(const Watchpoint& w);

enum class StopKind : uint8_t { None, Breakpoint, Watch, Target };
struct DebugStop {
    StopKind kind = StopKind::None;
    int index = -1;            // the breakpoint's or watchpoint's place in its list
    uint16_t pc = 0;           // where the machine stands; for a watch, the instruction
    uint16_t instruction = 0;  // that made the access
    WatchSpace space = WatchSpace::Memory;
    bool write = false;
    uint16_t address = 0;
    uint8_t value = 0;
};

void debugger_power_on();

// The lists. Changes take effect from the next instruction.
int debugger_add_breakpoint(const Breakpoint& b);
int debugger_add_watchpoint(const Watchpoint& w);
std::span<const Breakpoint> debugger_breakpoints();
std::span<const Watchpoint> debugger_watchpoints();
void debugger_enable_breakpoint(int index, bool enabled);
void debugger_enable_watchpoint(int index, bool enabled);
void debugger_remove_breakpoint(int index);
void debugger_remove_watchpoint(int index);
// The monitor's key: removes the breakpoints at the address, or sets a plain one there.
void debugger_toggle_breakpoint(uint16_t address);
// 0: none at the address, 1: one switched on, 2: only switched-off ones.
int debugger_breakpoint_mark(uint16_t address);

// Runs like z80_run(budget), but stops before an instruction at an active breakpoint or
// the run target, and after an instruction that touched a watched address. True when it
// stopped; debugger_last_stop() says why. The instruction a run stopped at is executed
// by the next run without stopping there again.
bool debugger_run(int32_t budget);
// The same with the instructions run by `run_one`, which says whether more are to
// follow (the frame steps through its slices this way).
bool debugger_run_each(const std::function<bool()>& run_one);
const DebugStop& debugger_last_stop();
// The next run executes the instruction at the program counter without stopping there,
// as after a stop (a client's continue from a breakpoint it stepped onto).
void debugger_pass_here();
void debugger_clear_stop();
// True once after a run stopped the machine: the front end opens its monitor.
bool debugger_take_halt();
// Called with every stop; returning true lets the run go on (a runner printing each hit).
void debugger_set_stop_handler(std::function<bool(const DebugStop&)> handler);
// The memory and port hooks and watched pages set again as the lists want them, after
// someone else borrowed them (a look through the past for the writes to a byte).
void debugger_refresh_hooks();
// True when debugger_run does more than z80_run.
bool debugger_active();

// One instruction, as the monitor's Enter key: breakpoints are passed, a watched access
// is reported as a stop.
void debugger_step();
// Step over: CALL, RST, DJNZ and the repeating block instructions run to the instruction
// after them. True when that needs running on (a target is set for debugger_run); false
// when one step did it.
bool debugger_step_over();
// Step out: runs until a return leaves the current subroutine.
void debugger_step_out();
// Runs to the address (before executing it).
void debugger_run_to(uint16_t address);
void debugger_cancel_target();

// Before every instruction whose address is within [first, last]: `sink` with the
// address. An empty sink ends the trace.
void debugger_set_trace(uint16_t first, uint16_t last, std::function<void(uint16_t)> sink);
// The trace's line for the instruction at the program counter: disassembly, the
// registers before it runs, then the labels as the monitor shows them.
std::string debugger_trace_line();
