// The monitor pages. Page 0: two register rows, a rule, then one disassembled
// instruction per row from monitor_addr on. Page 1: hex and character dump from
// monitor_addr on. Sizes follow the client rectangle and the font's cell, read afresh
// at every redraw; memory is read as the processor sees it, without changing anything.
#include "monitor.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cpu.h"
#include "debugger.h"
#include "dis.h"
#include "host.h"
#include "memory.h"
#include "probe.h"

// Draws the debugging view as rows of text through the host's calls and moves the address it
// shows. debug() is the centre: it reads the window and font sizes into rc, fontwidth and
// fontheight, picks the page by monitor_page and fills the rows from monitor_addr or from the
// stored lines. The size functions work from those last read values, so they give the old size
// until read_view runs again. Showing text or finding bytes sets the page or address first and
// then calls debug(0), while set_monitor_page and debug_diff_page change state without drawing.
uint16_t monitor_addr = 0;
int monitor_page = 0;
int fontwidth = 8;
int fontheight = 8;
int rowcount = 0;

namespace {

// Empty until the first read_view, so monitor_rows and monitor_dump_bytes both give 0 before it.
HostRect rc{};

// Where the names after a disassembly line and the stop reason after the registers begin.
constexpr size_t kNamesColumn = 40;
// Two cells past the first register row, whose text fills columns 0 to 39.
constexpr int kStopColumn = 42;

struct MonitorState {
    std::string line;               // reused by every row; dump lines have no length cap
    // Kept when the page changes, so going back to page 2 shows the same lines, not worked out
    // afresh.
    std::vector<std::string> text;  // page 2
};
MonitorState mon;

// The client rectangle and font as the host has them now.
void read_view() {
    rc = host_monitor_client_rect();
    const HostFontMetrics font = host_monitor_font();
    fontwidth = font.width;
    fontheight = font.height;
}

// The flag bits as eight decimal digits, bit 7 first.
int flag_digits(uint8_t f) {
    // The decimal number reads like the bits: 45h gives 1000101, and the %08i in regdump puts the
    // leading zero back.
    int digits = 0;
    for (int bit = 7; bit >= 0; --bit) digits = digits * 10 + ((f >> bit) & 1);
    return digits;
}

void draw_row(int row, const std::string& text) {
    host_monitor_text(0, fontheight * row, text);
}

void draw_disassembly() {
    regdump();
    if (const std::string reason = monitor_stop_text(); !reason.empty())
        host_monitor_text(kStopColumn * fontwidth, 0, reason);
    const int rows = monitor_rows();
    uint16_t a = monitor_addr;
    // rowcount is the global that disassemble() draws at too; it starts at 2 because regdump fills
    // rows 0 and 1.
    for (rowcount = 2; rowcount < rows; ++rowcount) {
        a = monitor_disassembly_line(a, mon.line);
        draw_row(rowcount, mon.line);
    }
}

void append_hex(std::string& text, const char* format, unsigned value) {
    char cell[16];
    std::snprintf(cell, sizeof cell, format, value);
    text += cell;
}

}  // namespace

uint16_t monitor_disassembly_line(uint16_t address, std::string& line) {
    const uint16_t next = disassemble_line(address, line);
    if (const int mark = debugger_breakpoint_mark(address); mark != 0)
        line[0] = mark == 1 ? '*' : '-';
    const std::string names = dis_names(address);
    if (names.empty()) return next;
    // At least two spaces part the instruction from the names: a line of 25 characters is padded
    // to 40, one of 45 to 47.
    line.resize(std::max(line.size() + 2, kNamesColumn), ' ');
    line += "; " + names;
    return next;
}

std::string monitor_stop_text() {
    const DebugStop& s = debugger_last_stop();
    std::string text;
    switch (s.kind) {
        case StopKind::None: return text;
        case StopKind::Breakpoint: text = "Töréspont: "; break;
        case StopKind::Target: text = "Megállt: "; break;
        // A watch returns its own text of address, value and instruction, such as "Írás:
        // 4000h=3Fh, 0123h"; the two kinds above break out of the switch to have s.pc added.
        case StopKind::Watch: {
            const bool port = s.space == WatchSpace::Port;
            text = port ? (s.write ? "Port írás: " : "Port olvasás: ")
                        : (s.write ? "Írás: " : "Olvasás: ");
            append_hex(text, port ? "%02Xh" : "%04Xh", s.address);
            append_hex(text, "=%02Xh, ", s.value);
            append_hex(text, "%04Xh", s.instruction);
            return text;
        }
    }
    append_hex(text, "%04Xh", s.pc);
    return text;
}

uint16_t disassemble(uint16_t address) {
    const uint16_t next = disassemble_line(address, mon.line);
    host_monitor_text(0, fontheight * rowcount, mon.line);
    return next;
}

void monitor_power_on() {
    monitor_addr = 0;
    monitor_page = 0;
    fontwidth = 8;
    fontheight = 8;
    rowcount = 0;
    rc = HostRect{};
    mon = MonitorState{};
}

int monitor_rows() {
    // The height comes from the host, and a zero would be divided by below.
    if (fontheight <= 0) return 0;
    return std::max(0, (rc.bottom - rc.top) / fontheight);
}

int monitor_dump_bytes() {
    if (fontwidth <= 0) return 0;
    const int columns = (rc.right - rc.left - 8) / fontwidth;
    if (columns < 0) return 0;
    // The mask rounds half the columns down to a multiple of 8, so the result is a multiple of 4:
    // 600 pixels at 8 a cell leave 74 columns, then 37, 32 and 16 bytes.
    return ((columns / 2) & ~7) / 2;
}

void regdump() {
    const Z80State& r = machine.z80_state;
    char text[96];
    std::snprintf(text, sizeof text, "AF:%04X,BC:%04X,DE:%04X,HL:%04X|SZ-H-PNC", r.af, r.bc, r.de,
                  r.hl);
    host_monitor_text(0, 0, text);
    // With a four-digit SP the flag digits start at column 32, right under their letters in the
    // row above.
    std::snprintf(text, sizeof text, "IX:%04X,IY:%04X,SP:%02X,I:%02X, F:%08i", r.ix, r.iy, r.sp,
                  r.i, flag_digits(static_cast<uint8_t>(r.af)));
    host_monitor_text(0, fontheight, text);
    // The last pixel line of row 1: y = 31 for a font 16 high, where row 2 begins at 32.
    host_monitor_hline(0, rc.right - rc.left, 2 * fontheight - 1);
}

void memdump() {
    const int n = monitor_dump_bytes();
    const int rows = monitor_rows();
    uint16_t a = monitor_addr;
    // The address cell takes seven characters and the terminator, which fills this exactly.
    char cell[8];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(cell, sizeof cell, " %04X: ", a);
        mon.line.assign(cell);
        for (int j = 0; j < n; ++j) {
            std::snprintf(cell, sizeof cell, "%02X ", mem_peek(static_cast<uint16_t>(a + j)));
            mon.line += cell;
        }
        mon.line += ':';
        for (int j = 0; j < n; ++j) {
            const uint8_t b = mem_peek(static_cast<uint16_t>(a + j));
            mon.line += (b >= 0x20 && b <= 0x7D) ? static_cast<char>(b) : '.';
        }
        draw_row(i, mon.line);
        // The cast wraps the dump from FFFFh to 0000h, as it does for the bytes within a row.
        a = static_cast<uint16_t>(a + n);
    }
}

void debug(int follow) {
    read_view();
    if (follow && monitor_page == 0) monitor_addr = machine.z80_state.pc;
    host_monitor_begin();
    const bool has_cells = fontwidth > 0 && fontheight > 0;  // else no row has a place
    if (has_cells && monitor_page == 0)
        draw_disassembly();
    else if (has_cells && monitor_page == 1)
        memdump();
    else if (has_cells && monitor_page == 2)
        for (size_t i = 0; i < mon.text.size() && static_cast<int>(i) < monitor_rows(); ++i)
            draw_row(static_cast<int>(i), mon.text[i]);
    host_monitor_end();
}

void step(int follow) {
    // Set here on any page, where debug(1) would do it on the disassembly page only; hence
    // debug(0) next.
    if (follow) monitor_addr = machine.z80_state.pc;
    debug(0);
}

void set_monitor_page(int page) {
    monitor_page = page;
}

int debug_diff_page(int direction, int count) {
    read_view();
    if (direction == 0 || count < 0) return monitor_addr;
    const bool forward = direction > 0;
    if (count == 0) {
        // Off the dump page a page is one byte a row: 24 rows move 24 bytes, but 24 dump rows of
        // 16 bytes move 384.
        int bytes = monitor_rows();
        if (monitor_page == 1) bytes *= monitor_dump_bytes();
        monitor_addr = static_cast<uint16_t>(forward ? monitor_addr + bytes : monitor_addr - bytes);
        return monitor_addr;
    }
    // Z80 instruction lengths cannot be read backwards, so off the dump page a line back is one
    // byte.
    if (!forward || monitor_page == 1) {
        // Fixed-size lines: the whole move at once, so a huge count takes no time.
        const uint32_t bytes = static_cast<uint32_t>(count) *
                               static_cast<uint32_t>(monitor_page == 1 ? monitor_dump_bytes() : 1);
        // Unsigned wrapping keeps the low 16 bits right however large the product: 70000 lines of
        // one byte back is the same as 4464 back.
        monitor_addr = static_cast<uint16_t>(forward ? monitor_addr + bytes : monitor_addr - bytes);
        return monitor_addr;
    }
    // Each forward line takes the length of the instruction the previous one reached.
    for (int i = 0; i < count; ++i)
        monitor_addr = static_cast<uint16_t>(monitor_addr + dis_length(monitor_addr));
    return monitor_addr;
}

void monitor_show_text(std::vector<std::string> lines) {
    mon.text = std::move(lines);
    monitor_page = 2;
    debug(0);
}

void monitor_show_state() {
    std::vector<std::string> lines = probe_registers();
    lines.emplace_back();
    for (std::string& l : probe_call_stack_lines()) lines.push_back(std::move(l));
    monitor_show_text(std::move(lines));
}

void monitor_show_profile() {
    // Two rows go to the headings that probe_profile_lines adds itself, so 24 rows leave 22
    // routines; the floor of 3 keeps the subtraction at 1 or more.
    monitor_show_text(probe_profile_lines(static_cast<size_t>(std::max(monitor_rows(), 3)) - 2));
}

void monitor_show_writer() {
    monitor_show_text(probe_who_wrote_lines(monitor_addr));
}

FindResult monitor_find(std::string_view query, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!probe_parse_bytes(query, bytes, error)) return FindResult::BadQuery;
    uint16_t found = 0;
    // Starting one past the address makes a repeated search go on to the next match. The search
    // wraps, so a single match at monitor_addr is found again, as the last place tried.
    if (!probe_find(bytes, static_cast<uint16_t>(monitor_addr + 1), found))
        return FindResult::NotFound;
    monitor_addr = found;
    // The text page does not show monitor_addr, so a match found from there is shown in the dump.
    if (monitor_page == 2) monitor_page = 1;
    debug(0);
    return FindResult::Found;
}
