// Names of addresses: the built-in ROM's labels, known from the start, and the labels of
// a file the user loads. The monitor shows them beside its lines; wherever an address is
// typed, a name stands for its value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Symbol {
    std::string name;
    uint16_t value;
};

// Why a label file was refused; a line's fault gives its number and its start, quoted
// short enough for one line of a box. Each host words it in its own language.
enum class LabelFault {
    NotRegular,
    TooLarge,
    Unreadable,
    NotText,
    LongLine,
    BadLine,
    TooMany,
    Empty
};
struct LabelProblem {
    LabelFault fault = LabelFault::BadLine;
    int line = 0;
    std::string quoted;
};
// The limits the faults speak of.
inline constexpr size_t kLabelFileMostBytes = 4u << 20;
inline constexpr size_t kLabelLineMostLength = 1024;
inline constexpr size_t kLabelsMost = 100'000;

// A label file: the assembler's own lines ("name:\tequ $1234") and the common forms
// "NAME EQU 0x1234", "NAME: equ $1234", "NAME equ 1234h" and "NAME = 4660". Blank lines and
// ';' comments are skipped, and a UTF-8 byte-order mark at the start. Names may hold UTF-8
// letters. Values: $, 0x, # or a trailing h are hexadecimal, plain digits decimal; names of
// values beyond 16 bits are left out. False on anything else (a line longer than 1024
// characters, more than 100 000 labels), with the line's number and its start in `error`.
bool symbols_parse(std::string_view text, std::vector<Symbol>& out, LabelProblem& problem);
bool symbols_parse(std::string_view text, std::vector<Symbol>& out, std::string& error);

// Loads a user's label file in place of the one loaded before: a regular file of at most
// 4 MB. On failure nothing changes and `problem` (or `error`, in English, with the path)
// says why.
bool symbols_load_file(const std::string& path, LabelProblem& problem);
bool symbols_load_file(const std::string& path, std::string& error);
std::string label_problem_text(const std::string& path, const LabelProblem& problem);
void symbols_clear_user();
size_t symbols_user_count();

// The name shown for an address (the user's labels before the ROM's), or empty. Below
// 0x4000 only the ROM's code labels count: its constants (upper-case names such as
// COLS) would otherwise name ROM addresses they have nothing to do with.
std::string_view symbol_for(uint16_t address);
// The routine an address lies in: the nearest label at or below it of the loaded file,
// or without one of the ROM's code labels (within the ROM only); empty when none is.
std::string_view symbol_routine(uint16_t address);
// A name's value, exact case first, then ignoring case.
bool symbol_value(std::string_view name, uint16_t& value);

// An address as typed: a label, or up to four hexadecimal digits (optionally with $, 0x or
// a trailing h). A label that looks like a number (beef) is the label; $ or 0x before the
// digits always make a number. False when it is neither.
bool parse_address(std::string_view text, uint16_t& value);
// A range as typed: "FIRST-LAST" or one address, each as parse_address takes it.
bool parse_range(std::string_view text, uint16_t& first, uint16_t& last);
