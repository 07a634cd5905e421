// The monitor: a text view of registers and disassembly, or of a memory dump, that
// replaces the machine's screen while the emulation is stopped for debugging.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The first address shown on either page; it survives leaving the monitor.
extern uint16_t monitor_addr;
// 0: disassembly page, 1: memory dump page, 2: lines of text (monitor_show_text).
extern int monitor_page;

// Drawing state of a redraw, shared with the disassembler: the font's cell size in
// pixels and the text row being drawn (row i at y = fontheight * i, x = 0).
extern int fontwidth;
extern int fontheight;
extern int rowcount;

// Program-start state: address 0, disassembly page.
void monitor_power_on();

// Redraws the whole view for the current page. With follow set on the disassembly
// page, monitor_addr first becomes the program counter.
void debug(int follow);
// After a single step (z80_run(0)): with follow set, monitor_addr becomes the program
// counter; then the view is redrawn as debug(0) does.
void step(int follow);
void set_monitor_page(int page);
// Moves monitor_addr by a page (count 0), a line (count 1) or count lines, forwards
// for direction +1 and backwards for -1. Returns the new monitor_addr.
int debug_diff_page(int direction, int count);

// The disassembler's line for the instruction at `address`, drawn at row `rowcount`
// (which it does not advance); returns the next instruction's address.
uint16_t disassemble(uint16_t address);

// Parts of a redraw, called by debug: the register rows 0 and 1 with the rule under
// them, and the memory dump page.
void regdump();
void memdump();

// A row of the disassembly page: the disassembler's line with a breakpoint's mark in its
// first column ('*' switched on, '-' off) and, after it, the names of its address and of
// the address it names. Returns the next instruction's address.
uint16_t monitor_disassembly_line(uint16_t address, std::string& line);
// Why the debugger last stopped the machine, as the monitor shows it beside the
// registers; empty when it did not.
std::string monitor_stop_text();

// Page 2: lines of text, one a row: the full registers and the calls (monitor_show_state),
// the time per routine over the kept past (monitor_show_profile), who last wrote the
// byte at monitor_addr (monitor_show_writer). Each is worked out when asked for.
void monitor_show_text(std::vector<std::string> lines);
void monitor_show_state();
void monitor_show_profile();
void monitor_show_writer();
// Moves monitor_addr to the next place after it where the bytes ("CD 75 03") or the
// "TEXT" stand. A query that is no search gives BadQuery with the reason in `error`.
enum class FindResult { Found, NotFound, BadQuery };
FindResult monitor_find(std::string_view query, std::string& error);

// The view's size from the client rectangle and font as last read by a redraw.
int monitor_rows();
int monitor_dump_bytes();  // bytes per dump line
