// The table-driven Z80 disassembler behind the monitor's instruction lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// One opcode. `format` is the mnemonic as a printf format whose conversions take the
// operand values; no format marks a prefix byte, whose kind then names the sub-table
// that decodes the next byte.
struct DisEntry {
    const char* format;
    int kind;
};

// Operand kinds. The low byte read as a signed number is the count of operand bytes.
inline constexpr int kDisNoOperand = 0;
inline constexpr int kDisByte = 1;               // n or d
inline constexpr int kDisWord = 2;               // high byte, then low byte
inline constexpr int kDisIndexedBit = 0x100;     // d of DD CB d op, two bytes back
inline constexpr int kDisRelative = 0x101;       // jump target of a displacement
inline constexpr int kDisIndexByte = 0x102;      // d, then n
inline constexpr int kDisUndefinedIndex = 0xFF;  // a lone DD or FD prefix

// Sub-tables of `minor`, each 256 entries: minor[sub * 256 + byte].
inline constexpr int kMinorCB = 0;
inline constexpr int kMinorDD = 1;
inline constexpr int kMinorED = 2;
inline constexpr int kMinorFD = 3;
inline constexpr int kMinorDDCB = 4;
inline constexpr int kMinorFDCB = 5;

extern const char undefined[];
extern const std::array<DisEntry, 256> major;
extern const std::array<DisEntry, 6 * 256> minor;

// Decodes the instruction at `address` into its line and returns the address of the next
// instruction. Memory is read as the processor sees it, without changing anything
// (mem_peek). Layout: " AAAA " then four three-character byte slots, the mnemonic from column 18.
uint16_t disassemble_line(uint16_t address, std::string& line);

// The instruction's length, 1 to 4, as disassemble counts it.
int dis_length(uint16_t address);

// The address the instruction jumps to, calls (RST too), reads or writes; false when it
// names none (a 16-bit immediate is a number: ld hl,0000h names no address).
bool dis_operand_address(uint16_t address, uint16_t& target);

// The labels beside the instruction at `address`: its own, with a colon, then the one of
// the address it names ("key_scan: KEYBUF"); empty when neither is known.
std::string dis_names(uint16_t address);
