// The shell's flat memory out of line: what the inline fast path (shell_pages.h) leaves,
// and the accesses of tests that call it directly.
#include "shell_pages.h"

namespace {

// Reads and writes the shell's RAM, recording an access only while `shell.trace` is on in a
// recordable build. Words and blocks go through the byte functions, so a trace shows their bytes
// one by one.
constexpr bool kRecordable = kShellRecordable;

}  // namespace

namespace ZILVART_CPU_NAMESPACE {

void z80_run_starts() {}

uint8_t mem_read(uint16_t address) {
    const uint8_t v = shell_ram[address];
    if (kRecordable && shell.trace) [[unlikely]]
        shell_record('r', address, v);
    return v;
}

void mem_write(uint16_t address, uint8_t value) {
    shell_ram[address] = value;
    if (kRecordable && shell.trace) [[unlikely]]
        shell_record('w', address, value);
}

uint16_t mem_read_word(uint16_t address) {
    // Read in a statement of its own: C++ leaves the operand order of | open, and a trace must
    // show the low byte first.
    const uint8_t low = mem_read(address);
    return static_cast<uint16_t>(low | mem_read(static_cast<uint16_t>(address + 1)) << 8);
}

void mem_write_word(uint16_t address, uint16_t value) {
    mem_write(address, static_cast<uint8_t>(value));
    mem_write(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t mem_block_transfer(uint16_t destination, uint16_t source, int direction, uint16_t count) {
    uint8_t v = 0;
    // A count of 0 means 65536 bytes. Copying singly lets overlaps repeat: from 4000 to 4001
    // upwards spreads the first byte.
    uint32_t n = count == 0 ? 0x10000 : count;
    while (n-- > 0) {
        v = mem_read(source);
        mem_write(destination, v);
        source = static_cast<uint16_t>(source + direction);
        destination = static_cast<uint16_t>(destination + direction);
    }
    return v;
}

}  // namespace ZILVART_CPU_NAMESPACE
