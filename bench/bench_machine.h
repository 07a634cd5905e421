// The headless machine as the benchmarks drive it: powered on unpaced, then run a frame
// at a time with the typing engine at its keys.
#pragma once

#include <string>
#include <string_view>

#include "frame.h"
#include "headless.h"
#include "typing.h"

// Powered on with the built-in ROM, as fast as the host goes; BASIC is not up yet.
inline void bench_power_on() {
    headless_reset();
    machine_power_on();
    frame_startup();
    g_Timer = 0;
}

inline void bench_frame() {
    typing_frame();
    frame_emulate();
}

inline void bench_frames(long n) {
    for (long i = 0; i < n; ++i) bench_frame();
}

// Types `text` and runs until its last key is let go; false (with the reason in `error`)
// when the typing engine refuses it.
inline bool bench_type(std::string_view text, std::string* error = nullptr) {
    if (!typing_begin(text, error)) return false;
    while (typing_busy()) bench_frame();
    return true;
}

// False when BASIC's prompt has not come within `max_frames`.
inline bool bench_wait_prompt(long max_frames) {
    for (long i = 0; i < max_frames; ++i) {
        if (typing_at_prompt()) return true;
        bench_frame();
    }
    return typing_at_prompt();
}
