// Going back in time on the whole machine: a BASIC program counts and prints for
// SECONDS emulated seconds (default 40), then the past is gone back through. Prints the
// memory the past takes and the wall time of each way of going back; never fails on time.
//   history_speed [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench_machine.h"
#include "history.h"
#include "typing.h"

namespace {

constexpr std::string_view kProgram = "10 I=I+1\n20 PRINT I\n30 GOTO 10\nRUN\n";
constexpr int kRepeats = 20;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The mean wall time of `go` over the repeats, each from a present more than ten seconds
// later (the past gone back over is filled again, and the present lies at another
// distance from the states kept every second), made ready by `ready`.
template <typename Ready, typename Go>
double mean_ms(Ready ready, Go go) {
    double total = 0;
    for (int i = 0; i < kRepeats; ++i) {
        bench_frames(11 * 50 + i * 37 % 50);
        ready();
        const auto start = Clock::now();
        go();
        total += ms_since(start);
    }
    return total / kRepeats;
}

void nothing() {}

}  // namespace

int main(int argc, char** argv) {
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 40;
    if (seconds <= 10) {
        std::fprintf(stderr, "usage: history_speed [SECONDS above 10]\n");
        return 2;
    }
    bench_power_on();
    std::string error;
    if (!typing_begin(kProgram, &error)) return 1;
    bench_frames(seconds * 50);

    const auto start = Clock::now();
    bench_frames(500);
    std::printf("a frame of the running program: %.3f ms\n", ms_since(start) / 500);
    const HistoryFigures f = history_figures();
    std::printf("past kept: %.1f emulated seconds, %zu states, %zu runs, %.1f MB\n",
                f.kept_t_states / 3e6, f.states, f.runs, f.bytes / 1e6);
    std::printf("back 1 instruction from the present: %.2f ms\n",
                mean_ms(nothing, [] { history_back_instruction(); }));
    std::printf("back 1 more instruction: %.2f ms\n",
                mean_ms([] { history_back_instruction(); }, [] { history_back_instruction(); }));
    std::printf("forward 1 instruction: %.3f ms\n",
                mean_ms([] { history_back_instruction(); }, [] { history_forward_instruction(); }));
    std::printf("back 1 second: %.2f ms\n", mean_ms(nothing, [] { history_back_seconds(1); }));
    std::printf("back 10 seconds: %.2f ms\n", mean_ms(nothing, [] { history_back_seconds(10); }));
    return 0;
}
