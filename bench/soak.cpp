// Soak: ten emulated minutes of the whole machine, unpaced, with sound on, on the
// headless host. A program typed in through the keyboard beeps and writes the screen;
// in the middle of each half it is saved and loaded back through the ROM's tape
// commands, as a tape image and as a WAV recording. The first half starts just below
// the count's sign change (0x7FFFFFFF to 0x80000000), the second, after a power-on,
// just below its wrap to 0, so both pass under every module that keeps time.
// Resident memory is sampled after the warm-up and to the end. Prints figures; never
// fails on them.
//
//   soak [SECONDS]   emulated seconds, 600 by default
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "cpu.h"
#include "frame.h"
#include "headless.h"
#include "memory.h"
#include "tape.h"
#include "typing.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFramesPerSecond = 50;
constexpr uint16_t kProgramAt = 0x4200;

// Beeps at about 1.2 kHz for some 5 seconds, counting up the characters of the bottom
// row, then returns to the monitor.
constexpr uint8_t kProgram[] = {
    0x11, 0x70, 0x17,  // ld de,6000       periods
    0x21, 0xC0, 0xFF,  // ld hl,0xFFC0     the bottom row
    0x3A, 0x80, 0xE8,  // loop: ld a,(0xE880)  output high
    0x06, 0x5A,        // ld b,90
    0x10, 0xFE,        // djnz $
    0x3A, 0x00, 0xE8,  // ld a,(0xE800)   output low
    0x06, 0x5A,        // ld b,90
    0x10, 0xFE,        // djnz $
    0x34,              // inc (hl)
    0x23,              // inc hl
    0x7D,              // ld a,l
    0xF6, 0xC0,        // or 0xC0          stay on the bottom row
    0x6F,              // ld l,a
    0x1B,              // dec de
    0x7A,              // ld a,d
    0xB3,              // or e
    0x20, 0xE7,        // jr nz,loop
    0xC9,              // ret
};
constexpr uint16_t kProgramEnd = kProgramAt + sizeof kProgram - 1;

// What the user types to put the program in. Once the machine has BASIC, this is the
// place for a BASIC program and kRunCommand for its RUN; the machine code goes.
std::string program_text() {
    std::string text;
    char item[16];
    for (size_t i = 0; i < sizeof kProgram; ++i) {
        if (i % 16 == 0) {
            std::snprintf(item, sizeof item, "BEÍR %04X", static_cast<unsigned>(kProgramAt + i));
            text += item;
        }
        std::snprintf(item, sizeof item, " %02X", kProgram[i]);
        text += item;
        if (i % 16 == 15 || i + 1 == sizeof kProgram) text += '\n';
    }
    return text;
}
constexpr std::string_view kRunCommand = "INDÍT 4200\n";

long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct Figures {
    long frames = 0;
    long warm_resident = 0;
    long peak_resident = 0;
    long final_resident = 0;
    bool warm = false;
    int loads_ok = 0;
    int loads = 0;
    long sound_blocks = 0;
};
Figures figures;

void frame() {
    typing_frame();
    frame_emulate();
    ++figures.frames;
    if (figures.warm && figures.frames % 250 == 0)
        figures.peak_resident = std::max(figures.peak_resident, resident_bytes());
}

void frames(long n) {
    for (long i = 0; i < n; ++i) frame();
}

void type(std::string_view text) {
    std::string error;
    if (!typing_begin(text, &error)) {
        std::fprintf(stderr, "soak: cannot type %s\n", error.c_str());
        std::exit(1);
    }
    while (typing_busy()) frame();
}

void check_load(const char* what) {
    const bool ok =
        std::equal(std::begin(kProgram), std::end(kProgram), memory.begin() + kProgramAt);
    ++figures.loads;
    if (ok) ++figures.loads_ok;
    std::printf("  %s: %s\n", what, ok ? "loaded back intact" : "FAILED, the program differs");
}

void forget_program() {
    std::fill_n(memory.begin() + kProgramAt, sizeof kProgram, 0);
}

// Saves the program as a tape image and as a WAV recording, then loads each back.
void tape_round_trip(const fs::path& dir) {
    const auto ztp = (dir / "soak.ztp").string();
    const auto wav = (dir / "soak.wav").string();
    char save[64];
    std::snprintf(save, sizeof save, "RÖGZÍT \"SOAK\" %04X %04X\n", kProgramAt, kProgramEnd);

    headless_answer_file(ztp);  // the save dialog of the tape image
    type(save);
    frames(50);

    tape_create_wav(wav, 44'100);
    // The recording's first stretch runs from the last output edge that the tape saw,
    // which lies before the transport was started (at power-on here): without this
    // edge the file would begin with all that time as silence.
    tape_save_wav(static_cast<uint32_t>(z80_state.t_states), sound_bit);
    loading = tape_press_play();
    type(save);
    frames(250);  // leader, header and data take about 1.2 s
    loading = tape_press_play();
    tape_close_wav();
    z80_state.wav_next_sample = 0;  // as the close command does
    std::printf("  WAV recording: %ju bytes\n", static_cast<uintmax_t>(fs::file_size(wav)));

    forget_program();
    tape_attach_ztp(ztp);
    type("TÖLT \"SOAK\"\n");
    frames(50);
    check_load("tape image");

    forget_program();
    tape_open_wav(wav);
    loading = tape_press_play();
    type("TÖLT \"SOAK\"\n");
    frames(250);
    loading = tape_press_play();
    tape_close_wav();
    z80_state.wav_next_sample = 0;
    check_load("WAV recording");
}

// The program again and again (its 5 seconds and some idle time at the prompt), then
// the prompt alone until frame `until`.
void run_program_until(long until) {
    constexpr long kRound = 400;
    while (figures.frames + kRound <= until) {
        const long round_end = figures.frames + kRound;
        type(kRunCommand);
        frames(round_end - figures.frames);
    }
    frames(until - figures.frames);
}

// Half of the soak: power-on with the count at `t0`, the program typed in and run,
// the tape round trip in the middle, the program run again and again to the end.
void half(int32_t t0, long length, const fs::path& dir) {
    headless_reset();
    machine_power_on();
    frame_startup();
    g_Timer = 0;  // unpaced
    z80_state.t_states = t0;
    const long end = figures.frames + length;
    const long middle = figures.frames + length / 2;

    frames(100);  // the ROM boots to its prompt
    type(program_text());
    run_program_until(middle);
    tape_round_trip(dir);
    if (!figures.warm) {
        figures.warm = true;  // every path has run once
        figures.warm_resident = figures.peak_resident = resident_bytes();
    }
    run_program_until(end);
    figures.sound_blocks += headless_wave_call_count(WaveCall::Write);
    std::printf("  count from 0x%08X to 0x%08X\n", static_cast<uint32_t>(t0),
                static_cast<uint32_t>(z80_state.t_states));
}

}  // namespace

int main(int argc, char** argv) {
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 600;
    if (seconds < 20) {
        std::fprintf(stderr, "usage: soak [SECONDS]   (at least 20)\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("zilvart-soak-" + std::to_string(getpid()));
    fs::create_directories(dir);

    const long length = seconds * kFramesPerSecond / 2;
    const auto start = std::chrono::steady_clock::now();
    std::printf("first half:\n");
    half(static_cast<int32_t>(0x7FF00000u), length, dir);
    std::printf("second half:\n");
    half(static_cast<int32_t>(0xFFF00000u), length, dir);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.final_resident = resident_bytes();
    figures.peak_resident = std::max(figures.peak_resident, figures.final_resident);

    const long growth = figures.final_resident - figures.warm_resident;
    const bool flat = growth < 256 * 1024;
    std::printf("frames: %ld (%.1f emulated minutes)\n", figures.frames,
                figures.frames / double{kFramesPerSecond} / 60.0);
    std::printf("wall time: %.1f s (%.0fx real time)\n", wall,
                figures.frames / double{kFramesPerSecond} / wall);
    std::printf("tape loads: %d of %d intact\n", figures.loads_ok, figures.loads);
    std::printf("sound blocks queued: %ld\n", figures.sound_blocks);
    std::printf("resident memory after warm-up: %ld KB\n", figures.warm_resident / 1024);
    std::printf("resident memory peak: %ld KB, final: %ld KB\n", figures.peak_resident / 1024,
                figures.final_resident / 1024);
    std::printf("memory flat after warm-up: %s (%+ld KB)\n", flat ? "yes" : "NO", growth / 1024);

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
