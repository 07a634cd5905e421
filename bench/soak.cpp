// Soak: ten emulated minutes of the whole machine, unpaced, with sound on, on the
// headless host. A BASIC program typed in through the keyboard beeps and writes the
// screen; in the middle of each half it is saved and loaded back through BASIC's tape
// commands, as a tape image and as a WAV recording. The first half starts just below
// the count's sign change (0x7FFFFFFF to 0x80000000), the second, after a power-on,
// just below its wrap to 0, so both pass under every module that keeps time.
// Resident memory is sampled after the warm-up and to the end. The warm-up ends once
// every path has run and the past kept has grown back to its full span after the tape
// round trip, which empties it: sampled sooner, the refilling past reads as growth.
// Prints figures; never fails on them.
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
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench_machine.h"
#include "cpu.h"
#include "devices.h"
#include "frame.h"
#include "headless.h"
#include "history.h"
#include "machine.h"
#include "memory.h"
#include "tape.h"
#include "typing.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFramesPerSecond = 50;
constexpr uint16_t kCursorX = 0x4002;  // the ROM's cursor, column and row
constexpr uint16_t kCursorY = 0x4003;

// The program typed in at BASIC's prompt: about 4 seconds of tones, each with a line
// on the screen, and some graphics.
constexpr std::string_view kProgram =
    "10 REM SOAK\n"
    "20 FOR I=1 TO 20\n"
    "30 BEEP 200+I*40,10\n"
    "40 PRINT \"TONE \";I;\" \";200+I*40\n"
    "50 PLOT I*2,I\n"
    "60 NEXT I\n";
constexpr std::string_view kRunCommand = "RUN\n";

long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// From the end of a tape round trip until the past kept is full again: its span and a
// copy's second more, with some to spare.
constexpr long kPastRefillFrames = (kHistorySeconds + 10) * kFramesPerSecond;

struct Figures {
    long frames = 0;
    long round_trip_end = -1;  // the frame the first tape round trip ended at
    long warm_resident = 0;
    long peak_resident = 0;
    long final_resident = 0;
    bool warm = false;
    int loads_ok = 0;
    int loads = 0;
    long sound_blocks = 0;
};
Figures figures;

void warm_up_done() {
    figures.warm = true;
    figures.warm_resident = figures.peak_resident = resident_bytes();
}

void frame() {
    bench_frame();
    ++figures.frames;
    if (!figures.warm && figures.round_trip_end >= 0 &&
        figures.frames - figures.round_trip_end >= kPastRefillFrames)
        warm_up_done();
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

// BASIC's prompt: "]" at the start of the cursor's row, the cursor after it.
bool at_prompt() {
    return machine.memory[kCursorX] == 2 &&
           machine.memory[0xF800 + 64 * machine.memory[kCursorY]] == ']';
}

// Types a line and waits for the prompt (or gives up after `max_frames`).
void command(std::string_view text, long max_frames) {
    type(text);
    for (long i = 0; i < max_frames && !at_prompt(); ++i) frame();
}

// The recording in a tape image: its start address and data after the leader, the
// sync byte and the name.
struct Recording {
    uint16_t start = 0;
    std::vector<uint8_t> data;
};
Recording read_recording(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    auto it = std::find(b.begin(), b.end(), uint8_t{0xA5});
    if (it != b.end()) it = std::find(it, b.end(), uint8_t{0});
    Recording r;
    if (b.end() - it < 5) return r;
    r.start = static_cast<uint16_t>(it[1] | it[2] << 8);
    const auto length = static_cast<long>(it[3] | it[4] << 8);
    if (b.end() - it < 5 + length) return r;
    r.data.assign(it + 5, it + 5 + length);
    return r;
}

void check_load(const char* what, const Recording& saved) {
    const bool ok = !saved.data.empty() && std::equal(saved.data.begin(), saved.data.end(),
                                                      machine.memory.begin() + saved.start);
    ++figures.loads;
    if (ok) ++figures.loads_ok;
    std::printf("  %s: %s\n", what, ok ? "loaded back intact" : "FAILED, the program differs");
}

// Saves the program as a tape image and as a WAV recording, then loads each back; the
// tape image last, so that the program it brings back runs on.
void tape_round_trip(const fs::path& dir) {
    const auto ztp = dir / "soak.ztp";
    const auto wav = (dir / "soak.wav").string();
    constexpr std::string_view kSave = "SAVE \"SOAK\"\n";
    constexpr std::string_view kLoad = "LOAD \"SOAK\"\n";
    constexpr long kTapeFrames = 500;  // leader, header and program take a few seconds

    headless_answer_file(ztp.string());  // the save dialog of the tape image
    command(kSave, 50);
    const Recording saved = read_recording(ztp);
    std::printf("  program on tape: %zu bytes at 0x%04X\n", saved.data.size(), saved.start);

    tape_create_wav(wav, 44'100);
    // The recording's first stretch runs from the last output edge that the tape saw,
    // which lies before the transport was started (at power-on here): without this
    // edge the file would begin with all that time as silence.
    tape_save_wav(static_cast<uint32_t>(machine.z80_state.t_states), machine.sound_bit);
    machine.loading = tape_press_play();
    command(kSave, kTapeFrames);
    machine.loading = tape_press_play();
    tape_close_wav();
    machine.z80_state.wav_next_sample = 0;  // as the close command does
    std::printf("  WAV recording: %ju bytes\n", static_cast<uintmax_t>(fs::file_size(wav)));

    command("NEW\n", 50);
    tape_open_wav(wav);
    machine.loading = tape_press_play();
    command(kLoad, kTapeFrames);
    machine.loading = tape_press_play();
    tape_close_wav();
    machine.z80_state.wav_next_sample = 0;
    check_load("WAV recording", saved);

    command("NEW\n", 50);
    tape_attach_ztp(ztp.string());
    command(kLoad, 50);
    check_load("tape image", saved);
}

// The program again and again (its 4 seconds and some idle time at the prompt), then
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
    bench_power_on();
    machine.z80_state.t_states = t0;
    const long end = figures.frames + length;
    const long middle = figures.frames + length / 2;

    frames(100);  // the ROM boots to BASIC's prompt
    type(kProgram);
    run_program_until(middle);
    tape_round_trip(dir);
    if (figures.round_trip_end < 0) figures.round_trip_end = figures.frames;
    run_program_until(end);
    // A run too short for the past to fill again within its first half.
    if (!figures.warm) warm_up_done();
    figures.sound_blocks += headless_wave_call_count(WaveCall::Write);
    std::printf("  count from 0x%08X to 0x%08X\n", static_cast<uint32_t>(t0),
                static_cast<uint32_t>(machine.z80_state.t_states));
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
