// Frames of the whole machine (memory map, devices, renderer, sound) back to back on the
// headless host with the built-in ROM. Prints figures; never fails on time.
//   frame_speed [FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "cpu.h"
#include "frame.h"
#include "headless.h"

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: frame_speed [FRAMES]\n");
        return 2;
    }
    headless_reset();
    machine_power_on();
    frame_startup();
    g_Timer = 0;

    const int32_t t0 = z80_state.t_states;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) frame_emulate();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double t_states = static_cast<uint32_t>(z80_state.t_states - t0);

    std::printf("frames: %ld\n", frames);
    std::printf("seconds: %.3f\n", seconds);
    std::printf("frames per second: %.0f\n", frames / seconds);
    std::printf("speed: %.0f%% of real time\n", frames / seconds / 50.0 * 100.0);
    std::printf("emulated MHz: %.1f\n", t_states / seconds / 1e6);
    return 0;
}
