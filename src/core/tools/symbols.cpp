/*
 * Reads label files into tables and answers what an address is called, which routine it lies in
 * and what value a name or typed number has. There are two tables, the user's, replaced as a whole
 * by a load, and the ROM's, parsed from built-in text at first use. Text goes through
 * symbols_parse, and make_table then builds the indexes that the lookups search. The user's labels
 * come before the ROM's in name and address lookups. Returned names are views into the tables, so
 * they hold until the user's table is loaded anew or cleared.
 */
#include "symbols.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>

#include "file_io.h"
#include "firmware.h"

namespace {

struct Table {
    // The other three members hold indexes into this vector, so it must not be reordered or cut
    // once they are built.
    std::vector<Symbol> symbols;                        // file order
    std::unordered_map<uint16_t, size_t> shown;         // address -> index of its name
    std::unordered_map<std::string, size_t> by_name;    // the first of each name
    // One entry for an address, since it is built from shown; symbol_routine's binary search needs
    // the order.
    std::vector<std::pair<uint16_t, size_t>> routines;  // where each routine starts, sorted
};

struct SymbolsModule {
    Table user;
    Table rom;
    bool rom_read = false;
};
SymbolsModule syms;

// The ROM lies below this address, RAM from it on.
constexpr uint16_t kRamStart = 0x4000;

// What a label file may be: far beyond any assembler's output for 64 KB, far below what
// would take the program long to read or show.
constexpr size_t kQuotedLength = 60;  // of a refused line, in a message
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line as a message quotes it: short enough for one line of a box.
std::string quoted(std::string_view line) {
    if (line.size() <= kQuotedLength) return std::string(line);
    // If byte 60 is the second byte of a two-byte letter, the cut moves back to 59 and the whole
    // letter is left out.
    size_t cut = kQuotedLength;
    // Not inside a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return std::string(line.substr(0, cut)) + "...";
}

std::string_view trim(std::string_view s) {
    // The carriage return counts as blank, so files with CR LF line ends read the same.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Bytes from 0x80 on are parts of UTF-8 letters: a name may be written in any language.
bool name_char(char c, bool first) {
    // The cast matters: isalpha and isdigit are undefined for a negative char, which bytes from
    // 0x80 on can be. A digit may follow but not begin a name, so a number is not taken for one.
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) || u >= 0x80 || c == '_' || c == '.' || c == '@' ||
           (!first && std::isdigit(u));
}

// A lowercase letter anywhere marks a code label: Start is one, START counts as a constant.
bool is_code_label(const std::string& name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

// Leaves value alone on failure. No digits at all is a failure too, so a lone $ or h is refused.
bool digits_value(std::string_view digits, int base, uint32_t& value, uint32_t limit) {
    if (digits.empty()) return false;
    uint64_t v = 0;
    for (char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        int d = 0;
        if (std::isdigit(u))
            d = c - '0';
        else if (base == 16 && std::isxdigit(u))
            d = std::tolower(u) - 'a' + 10;
        else
            return false;
        if (d >= base) return false;
        v = v * base + d;
        // Tested after each digit, so v stays within the 32-bit limit and the next multiplication
        // can't overflow 64 bits.
        if (v > limit) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

// $1234, 0x1234, #1234, 1234h: hexadecimal; 1234: decimal. Up to 32 bits: an assembler
// gives constants beyond an address too.
bool file_value(std::string_view text, uint32_t& value) {
    // Prefixes are tried before the h suffix, and unmarked digits are decimal here: 10 is ten and
    // 10h sixteen. parse_address reads a bare 10 as sixteen.
    constexpr uint32_t kLimit = 0xFFFFFFFF;
    if (text.starts_with('$') || text.starts_with('#'))
        return digits_value(text.substr(1), 16, value, kLimit);
    if (text.starts_with("0x") || text.starts_with("0X"))
        return digits_value(text.substr(2), 16, value, kLimit);
    if (text.ends_with('h') || text.ends_with('H'))
        return digits_value(text.substr(0, text.size() - 1), 16, value, kLimit);
    return digits_value(text, 10, value, kLimit);
}

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One line: NAME[:] (EQU|=) VALUE [; comment]. False when it is not of that form.
bool parse_line(std::string_view line, std::string_view& name, uint32_t& value) {
    // name is set just when the whole line fits, as a view into line, so the caller must copy it
    // while the text lives.
    size_t n = 0;
    while (n < line.size() && name_char(line[n], n == 0)) ++n;
    if (n == 0) return false;
    std::string_view rest = line.substr(n);
    if (rest.starts_with(':')) rest.remove_prefix(1);
    rest = trim(rest);
    if (rest.starts_with('=')) {
        rest.remove_prefix(1);
    } else {
        // EQU needs a blank behind it, so EQUAL is not taken for it; = needs none, and A=1 is
        // read.
        if (rest.size() < 4 || !iequal(rest.substr(0, 3), "equ") ||
            (rest[3] != ' ' && rest[3] != '\t'))
            return false;
        rest.remove_prefix(3);
    }
    rest = trim(rest);
    if (!file_value(rest, value)) return false;
    name = line.substr(0, n);
    return true;
}

// Works out the indexes for a finished list. With rom set, constants are kept from naming ROM
// addresses and routines are limited to the ROM's own code labels.
Table make_table(std::vector<Symbol> symbols, bool rom) {
    Table t;
    t.symbols = std::move(symbols);
    for (size_t i = 0; i < t.symbols.size(); ++i) {
        const Symbol& s = t.symbols[i];
        // emplace does nothing when the name is there already, so the first of several equal names
        // gives the value.
        t.by_name.emplace(s.name, i);
        const bool code = is_code_label(s.name);
        // A ROM constant of 5 should not label address 5. It stays in by_name, so typing its name
        // still works.
        if (rom && s.value < kRamStart && !code) continue;
        // Of several names of one address, a code label is shown before a constant.
        const auto [it, added] = t.shown.emplace(s.value, i);
        // Between two code labels, or two constants, the earlier one in the file stays.
        if (!added && code && !is_code_label(t.symbols[it->second].name)) it->second = i;
    }
    // The ROM's routines are its code labels within it; every label of a user's file is one.
    for (const auto& [address, index] : t.shown)
        if (!rom || (address < kRamStart && is_code_label(t.symbols[index].name)))
            t.routines.emplace_back(address, index);
    // The map hands out its entries in no useful order.
    std::sort(t.routines.begin(), t.routines.end());
    return t;
}

const Table& rom_table() {
    if (!syms.rom_read) {
        std::vector<Symbol> symbols;
        std::string error;
        // The build made the file: it always parses.
        symbols_parse(ZV4labels, symbols, error);
        syms.rom = make_table(std::move(symbols), true);
        syms.rom_read = true;
    }
    return syms.rom;
}

bool lookup(const Table& t, std::string_view name, uint16_t& value) {
    if (const auto it = t.by_name.find(std::string(name)); it != t.by_name.end()) {
        value = t.symbols[it->second].value;
        return true;
    }
    return false;
}

// Goes through the symbols in file order, so of names that differ just in case the first one wins.
bool lookup_any_case(const Table& t, std::string_view name, uint16_t& value) {
    for (const Symbol& s : t.symbols) {
        if (iequal(s.name, name)) {
            value = s.value;
            return true;
        }
    }
    return false;
}

}  // namespace

bool symbols_parse(std::string_view text, std::vector<Symbol>& out, LabelProblem& problem) {
    // Some editors put the mark in front of UTF-8 text; left there, its bytes would pass as
    // letters of the first name.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::vector<Symbol> found;
    int line_no = 0;
    // line_no is captured by reference, so the problem carries the line being read at that moment,
    // counted from 1.
    const auto refuse = [&problem, &line_no](LabelFault fault, std::string_view line) {
        problem = {fault, line_no, quoted(line)};
        return false;
    };
    while (!text.empty()) {
        // Without a newline find gives npos, and min turns that into the rest of the text; the
        // last line needs no line end.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++line_no;
        // Measured before the comment is cut off, so the comment counts towards the length.
        if (line.size() > kLabelLineMostLength) return refuse(LabelFault::LongLine, line);
        if (const size_t comment = line.find(';'); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = trim(line);
        if (line.empty()) continue;
        std::string_view name;
        uint32_t value = 0;
        if (!parse_line(line, name, value)) return refuse(LabelFault::BadLine, line);
        // A value beyond 16 bits names no address.
        if (value > 0xFFFF) continue;
        // Refuses the first label beyond the limit; lines skipped above don't count.
        if (found.size() == kLabelsMost) return refuse(LabelFault::TooMany, {});
        found.push_back({std::string(name), static_cast<uint16_t>(value)});
    }
    // out is touched just here, so a refused text leaves the caller's list as it was.
    out = std::move(found);
    return true;
}

bool symbols_parse(std::string_view text, std::vector<Symbol>& out, std::string& error) {
    LabelProblem problem;
    if (symbols_parse(text, out, problem)) return true;
    // No path is needed: the faults symbols_parse sets, a long line, a bad line and too many
    // labels, are worded without one.
    error = label_problem_text({}, problem);
    return false;
}

bool symbols_load_file(const std::string& path, LabelProblem& problem) {
    std::string text;
    switch (read_whole_file(path, kLabelFileMostBytes, text)) {
        case ReadResult::Done: break;
        case ReadResult::NotRegular: problem = {LabelFault::NotRegular, 0, {}}; return false;
        case ReadResult::TooLarge: problem = {LabelFault::TooLarge, 0, {}}; return false;
        case ReadResult::Failed: problem = {LabelFault::Unreadable, 0, {}}; return false;
    }
    // A zero byte marks a binary file. Tested before parsing, so the user is told that rather than
    // shown a bad line.
    if (text.find('\0') != std::string::npos) {
        problem = {LabelFault::NotText, 0, {}};
        return false;
    }
    std::vector<Symbol> symbols;
    if (!symbols_parse(text, symbols, problem)) return false;
    // Also met when the lines are well formed but the values all lie beyond 16 bits.
    if (symbols.empty()) {
        problem = {LabelFault::Empty, 0, {}};
        return false;
    }
    // The last step, after the refusals: a load that fails leaves the earlier labels in use.
    syms.user = make_table(std::move(symbols), false);
    return true;
}

bool symbols_load_file(const std::string& path, std::string& error) {
    LabelProblem problem;
    if (symbols_load_file(path, problem)) return true;
    error = label_problem_text(path, problem);
    return false;
}

std::string label_problem_text(const std::string& path, const LabelProblem& p) {
    const std::string line = "line " + std::to_string(p.line);
    switch (p.fault) {
        case LabelFault::NotRegular: return path + " is not a regular file";
        case LabelFault::TooLarge:
            // The shift by 20 turns bytes into whole megabytes.
            return path + " is larger than " + std::to_string(kLabelFileMostBytes >> 20) +
                   " MB: not a label file";
        case LabelFault::Unreadable: return "cannot read " + path;
        case LabelFault::NotText: return path + " is not a text file";
        case LabelFault::LongLine:
            return line + " is longer than " + std::to_string(kLabelLineMostLength) +
                   " characters: " + p.quoted;
        case LabelFault::BadLine: return line + ": " + p.quoted;
        case LabelFault::TooMany: return "more than " + std::to_string(kLabelsMost) + " labels";
        case LabelFault::Empty: return path + " holds no labels";
    }
    return {};
}

void symbols_clear_user() {
    syms.user = Table{};
}

size_t symbols_user_count() {
    return syms.user.symbols.size();
}

std::string_view symbol_for(uint16_t address) {
    // A user's name for an address hides the ROM's name for it.
    for (const Table* t : {static_cast<const Table*>(&syms.user), &rom_table()}) {
        if (const auto it = t->shown.find(address); it != t->shown.end())
            return t->symbols[it->second].name;
    }
    return {};
}

std::string_view symbol_routine(uint16_t address) {
    // The tables are not mixed: once the user has labels, ROM routines are no longer named here,
    // and a ROM address below the first user label gives an empty name.
    const Table& t = syms.user.symbols.empty() ? rom_table() : syms.user;
    // SIZE_MAX puts the search behind an entry at the address itself, so stepping back one finds
    // the routine that starts at or before it. With routines at 4100 and 4200, 41FF belongs to the
    // first and 4200 to the second.
    auto it = std::upper_bound(t.routines.begin(), t.routines.end(),
                               std::pair<uint16_t, size_t>{address, SIZE_MAX});
    // The address lies before the first routine, or there are none; stepping back would leave the
    // vector.
    if (it == t.routines.begin()) return {};
    --it;
    // The ROM's last routine ends with the ROM.
    if (&t == &syms.rom && address >= kRamStart) return {};
    return t.symbols[it->second].name;
}

bool symbol_value(std::string_view name, uint16_t& value) {
    const Table& rom = rom_table();
    // Exact spelling is tried in both tables before case is ignored, so an exact ROM name wins
    // over a user's name that differs in case.
    return lookup(syms.user, name, value) || lookup(rom, name, value) ||
           lookup_any_case(syms.user, name, value) || lookup_any_case(rom, name, value);
}

bool parse_address(std::string_view text, uint16_t& value) {
    text = trim(text);
    std::string_view digits = text;
    bool marked = true;  // a number for certain
    if (digits.starts_with('$'))
        digits.remove_prefix(1);
    else if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    else
        marked = false;
    // A label may look like a number (beef, each): it is what its file names.
    if (!marked && symbol_value(text, value)) return true;
    // Cut before the length test, so 4000h passes as four digits. After $ or 0x the h stays and
    // makes the text invalid.
    if (!marked && digits.size() > 1 && (digits.ends_with('h') || digits.ends_with('H')))
        digits.remove_suffix(1);
    uint32_t number = 0;
    // More than four digits are refused even with leading zeros: 04000 is no address here.
    if (digits.size() > 4 || !digits_value(digits, 16, number, 0xFFFF)) return false;
    value = static_cast<uint16_t>(number);
    return true;
}

// A single address gives a range of one. The order of the ends is not checked, so last may be
// below first, and first may already be set when the second half fails.
bool parse_range(std::string_view text, uint16_t& first, uint16_t& last) {
    // A label can't contain a dash, as name_char refuses it, so the first dash does separate the
    // two ends.
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!parse_address(text, first)) return false;
        last = first;
        return true;
    }
    return parse_address(text.substr(0, dash), first) && parse_address(text.substr(dash + 1), last);
}
