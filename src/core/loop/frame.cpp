// The machine side of the frame loop: power-on, start-up, and the frame the host's loop
// calls once per pass (the machine's part of it in slices.cpp, the pacing in pacer.cpp).
#include "frame.h"

#include <algorithm>

#include "capture.h"
#include "cpu.h"
#include "debugger.h"
#include "history.h"
#include "host.h"
#include "keyboard.h"
#include "machine.h"
#include "memory.h"
#include "monitor.h"
#include "replay.h"
#include "sound.h"
#include "symbols.h"
#include "tape.h"
#include "typing.h"
#include "video.h"

int g_bSound = 1;

namespace {

constexpr uint32_t kClockHz = 3'000'000;

// A frame a debugger stop ended part way: the next frame is the rest of it, so that
// stopping does not change what the program meets.
struct StoppedFrame {
    bool inside = false;
    FrameStepper rest{};
    uint32_t at = 0;  // t_states at the stop
};
StoppedFrame stopped_frame;

}  // namespace

void machine_power_on() {
    machine_clear();
    g_bSound = 1;
    video_ram_start = nullptr;
    stopped_frame = StoppedFrame{};
    pacer_power_on();
    history_power_on();
    typing_power_on();
    monitor_power_on();
    debugger_power_on();
    symbols_clear_user();
    tape_power_on();
    sound_power_on();
    capture_power_on();
    replay_power_on();
    video_power_on();
    memory_power_on();
    cpu_power_on();
}

void frame_startup() {
    pacer_startup();

    memory_set_active_setup(kRamSetup64K);
    memory_reset();
    machine.z80_state.clock_hz = kClockHz;
    sound_init();
    sound_set_freq(kClockHz);
    z80_reset();
    video_ram_start = memory_get_video_ram();
    tape_place_traps();

    video_describe_frame_buffer();
    // The desktop's first size query restarts the clock; without a window, do it here.
    frame_clock_reset();
}

namespace {

uint32_t t_now() {
    return static_cast<uint32_t>(machine.z80_state.t_states);
}

// Where the next frame begins: where the machine stands in the recorded past after going
// back, the rest of one a stop ended (the monitor's steps since charged to it), or a
// fresh frame.
FrameStepper next_frame() {
    FrameStepper frame;
    const bool inside = stopped_frame.inside;
    stopped_frame.inside = false;
    if (history_frame_ahead(frame)) return frame;
    if (!inside) return {};
    frame = stopped_frame.rest;
    frame.spent += static_cast<int32_t>(t_now() - stopped_frame.at);
    return frame;
}

// While the debugger looks at every instruction the frame goes one step at a time. A
// stop ends the frame's run there: the picture so far is drawn, the past keeps the frame
// as the part of it that ran, and the next frame runs the rest.
void run_watched_frame(FrameStepper frame) {
    if (!frame_settle(frame)) return;  // the last frame's last instruction took all its time
    uint32_t ran = 0;
    const bool stopped = debugger_run_each([&] {
        frame_step(frame);
        ++ran;
        return frame.slice < 2;
    });
    if (!stopped) return;
    history_frame_cut(ran);
    if (frame.slice < 2) {
        stopped_frame = {true, frame, t_now()};
        video_render_changes(machine.screenptr.data(), video_ram_start);
    }
    history_mark();
}

}  // namespace

void frame_emulate() {
    // Hosts without a word about key changes are caught up with once a frame, not at every
    // run of the processor: a debugger's single steps would rebuild the rows each time.
    keyboard_keys_changed();
    const FrameStepper frame = next_frame();
    history_frame_starts(frame);
    if (debugger_active() || !frame_fresh(frame))
        run_watched_frame(frame);
    else
        frame_run_machine();
    // The frame's sound ends where its time does, not where its last instruction did.
    const uint32_t frame_end = t_now() - static_cast<uint32_t>(machine.overrun);
    if (g_bSound)
        sound_render(frame_end);
    else
        sound_render_silently(frame_end);
    capture_frame();
    tape_keep_wav_sizes();

    pacer_wait_for_slot(machine.z80_state.clock_hz);
    host_present_frame(machine.screenptr.data());
    pacer_next_deadline();
}
