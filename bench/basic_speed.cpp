// BASIC's speed: the eight Rugg/Feldman benchmarks of 1977 and the byte sieve (8191
// flags, one pass), each typed in at BASIC's prompt of the 64 KB machine and run on
// the headless host. Prints the emulated seconds of each run, from the release of the
// Enter that starts it to the prompt after it; never fails on them.
//
// BASIC's numbers are whole 16-bit ones, so BM8 (K^2, LOG(K), SIN(K) in the
// original) keeps only the power, as K*(K/32), which stays below 32768 for K up to
// 1000; BM3 and the others are as published.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cpu.h"
#include "frame.h"
#include "headless.h"
#include "memory.h"
#include "typing.h"

namespace {

constexpr unsigned kEnterKey = 0x0D;
constexpr double kClockHz = 3'000'000.0;

struct Benchmark {
    const char* name;
    const char* program;
};

constexpr Benchmark kBenchmarks[] = {
    {"BM1", "100 PRINT \"S\"\n200 FOR K=1 TO 1000\n300 NEXT K\n400 PRINT \"E\"\n500 END\n"},
    {"BM2",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n500 IF K<1000 THEN 300\n600 PRINT \"E\"\n700 END\n"},
    {"BM3",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 A=K/K*K+K-K\n500 IF K<1000 THEN 300\n"
     "600 PRINT \"E\"\n700 END\n"},
    {"BM4",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 A=K/2*3+4-5\n500 IF K<1000 THEN 300\n"
     "600 PRINT \"E\"\n700 END\n"},
    {"BM5",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 A=K/2*3+4-5\n450 GOSUB 820\n"
     "500 IF K<1000 THEN 300\n600 PRINT \"E\"\n700 END\n820 RETURN\n"},
    {"BM6",
     "100 PRINT \"S\"\n200 K=0\n250 DIM M(5)\n300 K=K+1\n400 A=K/2*3+4-5\n450 GOSUB 820\n"
     "460 FOR L=1 TO 5\n480 NEXT L\n500 IF K<1000 THEN 300\n600 PRINT \"E\"\n700 END\n"
     "820 RETURN\n"},
    {"BM7",
     "100 PRINT \"S\"\n200 K=0\n250 DIM M(5)\n300 K=K+1\n400 A=K/2*3+4-5\n450 GOSUB 820\n"
     "460 FOR L=1 TO 5\n470 M(L)=A\n480 NEXT L\n500 IF K<1000 THEN 300\n600 PRINT \"E\"\n"
     "700 END\n820 RETURN\n"},
    {"BM8",
     "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 A=K*(K/32)\n500 IF K<1000 THEN 300\n"
     "600 PRINT \"E\"\n700 END\n"},
    {"Sieve",
     "10 S=8190: DIM F(8191): C=0\n20 FOR I=0 TO S: F(I)=1: NEXT I\n30 FOR I=0 TO S\n"
     "40 IF F(I)=0 THEN 80\n50 P=I+I+3: K=I+P\n60 IF K<=S THEN F(K)=0: K=K+P: GOTO 60\n"
     "70 C=C+1\n80 NEXT I\n90 PRINT C\n"},
};

void frame() {
    typing_frame();
    frame_emulate();
}

bool type(std::string_view text) {
    std::string error;
    if (!typing_begin(text, &error)) {
        std::fprintf(stderr, "basic_speed: %s\n", error.c_str());
        return false;
    }
    while (typing_busy()) frame();
    return true;
}

// Waits for BASIC's prompt; false when it has not come within `max_frames`.
bool wait_prompt(long max_frames) {
    for (long i = 0; i < max_frames; ++i) {
        if (typing_at_prompt()) return true;
        frame();
    }
    return typing_at_prompt();
}

// The last row with text, as printed.
std::string last_output_row() {
    const uint8_t* vram = memory_get_video_ram();
    for (int row = 31; row > 0; --row) {
        if (vram[row * 64] == ']') {
            std::string text;
            for (int col = 0; col < 64; ++col) {
                const uint8_t c = vram[(row - 1) * 64 + col];
                text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            return text;
        }
    }
    return {};
}

// Seconds from the Enter of RUN to the prompt, or a negative figure on a failure.
double run_seconds(const Benchmark& b) {
    if (!type("NEW\n") || !wait_prompt(100) || !type(b.program) || !wait_prompt(100) ||
        !type("RUN"))
        return -1;
    headless_key_press(kEnterKey);
    for (int i = 0; i < 3; ++i) frame();
    headless_key_release(kEnterKey);
    const uint32_t start = z80_state.t_states;
    constexpr long kLongest = 600 * 50;
    for (long i = 0; i < kLongest && !typing_at_prompt(); ++i) frame_emulate();
    if (!typing_at_prompt()) return -1;
    return static_cast<uint32_t>(z80_state.t_states - start) / kClockHz;
}

}  // namespace

int main() {
    headless_reset();
    memory_set_active_setup(kRamSetup64K);
    machine_power_on();
    frame_startup();
    g_Timer = 0;  // unpaced
    if (!wait_prompt(200)) {
        std::fprintf(stderr, "basic_speed: no BASIC prompt after start-up\n");
        return 1;
    }
    std::printf("%-6s %10s  %s\n", "", "seconds", "last line printed");
    for (const Benchmark& b : kBenchmarks) {
        const double s = run_seconds(b);
        if (s < 0)
            std::printf("%-6s %10s\n", b.name, "failed");
        else
            std::printf("%-6s %10.2f  %s\n", b.name, s, last_output_row().c_str());
        std::fflush(stdout);
    }
    return 0;
}
