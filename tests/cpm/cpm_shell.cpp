#include "cpm_shell.h"

#include <fstream>
#include <iterator>
#include <system_error>

std::array<uint8_t, 0x10000> shell_ram;
ShellControls shell;

void shell_record(char kind, uint16_t address, uint8_t value) {
    shell.accesses.push_back({kind, address, value, machine.z80_state.t_states});
}

namespace {

constexpr uint16_t kBdos = 0xFF00;
constexpr uint8_t kConsolePort = 0x00;

// BDOS: C=2 prints E, C=9 prints the '$'-terminated string at DE, through the console port.
constexpr std::array<uint8_t, 21> kBdosStub = {
    0x79,                // FF00 ld a,c
    0xFE, 0x02,          // FF01 cp 2
    0x28, 0x0C,          // FF03 jr z,FF11
    0xFE, 0x09,          // FF05 cp 9
    0xC0,                // FF07 ret nz
    0x1A,                // FF08 ld a,(de)
    0xFE, 0x24,          // FF09 cp '$'
    0xC8,                // FF0B ret z
    0xD3, kConsolePort,  // FF0C out (console),a
    0x13,                // FF0E inc de
    0x18, 0xF7,          // FF0F jr FF08
    0x7B,                // FF11 ld a,e
    0xD3, kConsolePort,  // FF12 out (console),a
    0xC9,                // FF14 ret
};

}  // namespace

// What the processor calls outward, in the processor's namespace.
namespace ZILVART_CPU_NAMESPACE {

uint8_t z80_in(uint8_t port) {
    if (shell.trace) shell_record('i', port, shell.in_value);
    return shell.in_value;
}

void z80_out(uint8_t port, uint8_t value) {
    if (shell.trace) shell_record('o', port, value);
    if (port == kConsolePort && shell.console) shell.console(static_cast<char>(value));
}

uint8_t tape_load_byte() {
    if (shell.tape_in.empty()) return 0;
    const uint8_t v = shell.tape_in.front();
    shell.tape_in.pop_front();
    return v;
}

void tape_save_byte(uint8_t value) {
    shell.tape_out.push_back(value);
}

void tape_save_header() {
    ++shell.headers;
}

int tape_save_end() {
    ++shell.ends;
    return shell.tape_stored ? 1 : 0;
}

void tape_load_wav() {
    ++shell.wav_calls;
    shell.wav_call_times.push_back(machine.z80_state.t_states);
    machine.z80_state.wav_next_sample =
        static_cast<int32_t>(static_cast<uint32_t>(machine.z80_state.wav_next_sample) +
                             static_cast<uint32_t>(shell.wav_period));
}

}  // namespace ZILVART_CPU_NAMESPACE

void shell_reset() {
    shell_ram.fill(0);
    shell = ShellControls{};
    machine.z80_state = Z80State{};
    cpu_power_on();
    z80_reset();
}

void shell_poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (const uint8_t b : bytes) shell_ram[address++] = b;
}

int32_t shell_step() {
    const int32_t before = machine.z80_state.t_states;
    z80_run(0);
    return static_cast<int32_t>(static_cast<uint32_t>(machine.z80_state.t_states) -
                                static_cast<uint32_t>(before));
}

bool cpm_load(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::vector<char> bytes(std::istreambuf_iterator<char>(file), {});
    if (bytes.empty() || bytes.size() > kBdos - 0x0100 - 0x1000) return false;  // room for a stack

    shell_ram.fill(0);
    std::copy(bytes.begin(), bytes.end(), shell_ram.begin() + 0x0100);
    shell_ram[0x0000] = 0x76;  // HALT: the program has ended
    shell_ram[0x0005] = 0xC3;  // JP BDOS; the word at 0x0006 is also the top of free memory
    shell_ram[0x0006] = kBdos & 0xFF;
    shell_ram[0x0007] = kBdos >> 8;
    std::copy(kBdosStub.begin(), kBdosStub.end(), shell_ram.begin() + kBdos);

    machine.z80_state = Z80State{};
    cpu_power_on();
    z80_reset();
    machine.z80_state.pc = 0x0100;
    machine.z80_state.sp = kBdos - 2;  // holding 0x0000, so that a plain RET also ends the program
    return true;
}

bool cpm_finished() {
    return machine.z80_state.pc == 0x0000 && shell_ram[0x0000] == 0x76;
}

uint64_t cpm_run(uint64_t limit) {
    constexpr int32_t kSlice = 59999;  // one frame of the machine
    uint64_t elapsed = 0;
    while (!cpm_finished() && elapsed < limit) {
        const uint32_t before = static_cast<uint32_t>(machine.z80_state.t_states);
        z80_run(kSlice);
        elapsed += static_cast<uint32_t>(machine.z80_state.t_states) - before;
    }
    return elapsed;
}
