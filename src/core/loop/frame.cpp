// The machine side of the frame loop. A frame is 312 scan lines of 50 Hz video:
// 56 lines of vertical blanking, then 256 visible lines, split where the vertical-blank
// bit that the ROM polls changes. The host's loop calls frame_emulate() once per pass.
#include "frame.h"

#include <algorithm>

#include "cpu.h"
#include "debugger.h"
#include "history.h"
#include "host.h"
#include "keyboard.h"
#include "machine.h"
#include "memory.h"
#include "monitor.h"
#include "sound.h"
#include "symbols.h"
#include "tape.h"
#include "typing.h"
#include "video.h"

int g_bSound = 1;
const uint8_t* video_ram_start = nullptr;

namespace {

constexpr uint32_t kClockHz = 3'000'000;
constexpr uint32_t kFramesPerSecond = 50;
constexpr uint32_t kLinesPerSecond = 15'600;  // 50 frames of 312 lines
constexpr uint32_t kBlankingLines = 56;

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
    machine = Machine{};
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
    video_power_on();
    memory_power_on();
    cpu_power_on();
}

void frame_startup() {
    pacer_startup();

    memory_set_active_setup(kRamSetup64K);
    memory_reset();
    z80_state.clock_hz = kClockHz;
    sound_init();
    sound_set_freq(kClockHz);
    z80_reset();
    video_ram_start = memory_get_video_ram();
    tape_place_traps();

    video_describe_frame_buffer();
    // The desktop's first size query restarts the clock; without a window, do it here.
    frame_clock_reset();
}

uint32_t frame_blanking_budget(uint32_t clock_hz) {
    return clock_hz * kBlankingLines / kLinesPerSecond;
}
uint32_t frame_visible_budget(uint32_t clock_hz) {
    // The rest of the frame, not the visible lines' share rounded down: a frame is a
    // fiftieth of a second exactly.
    return clock_hz / kFramesPerSecond - frame_blanking_budget(clock_hz);
}

namespace {

int32_t slice_budget(int slice) {
    const uint32_t hz = z80_state.clock_hz;
    return static_cast<int32_t>(slice == 0 ? frame_blanking_budget(hz) : frame_visible_budget(hz));
}

void end_slice(int slice) {
    if (slice == 0) {
        machine.vblank = 0;
        return;
    }
    video_render_changes(machine.screenptr.data(), video_ram_start);
    machine.vblank = 1;
}

// Ends the slices whose time is used up, each passing what its last instruction ran
// over on to the next (one instruction, a block copy, can outlast several), and begins
// the next; false once the frame is over.
bool settle(FrameStepper& f) {
    while (f.slice < 2) {
        if (!f.begun) {
            f.left = slice_budget(f.slice) - machine.overrun;
            machine.overrun = 0;
            f.begun = true;
        }
        f.left -= f.spent;
        f.spent = 0;
        if (f.left > 0) return true;
        machine.overrun = -f.left;
        end_slice(f.slice);
        f = {f.slice + 1};
    }
    return false;
}

uint32_t t_now() {
    return static_cast<uint32_t>(z80_state.t_states);
}

}  // namespace

void frame_run_machine() {
    FrameStepper f;
    while (settle(f)) {
        const uint32_t before = t_now();
        z80_run(f.left);
        // A run that stopped short (instructions that take no time) ends its slice.
        f.left = std::min(f.left - static_cast<int32_t>(t_now() - before), 0);
    }
}

bool frame_step(FrameStepper& frame) {
    if (!settle(frame)) return false;
    const uint32_t before = t_now();
    z80_run(0);
    frame.left -= static_cast<int32_t>(t_now() - before);
    settle(frame);  // a slice ends with its last instruction
    return true;
}

namespace {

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
    if (!settle(frame)) return;  // the last frame's last instruction took all its time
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
    if (g_bSound) sound_render(t_now() - static_cast<uint32_t>(machine.overrun));
    tape_keep_wav_sizes();

    pacer_wait_for_slot(z80_state.clock_hz);
    host_present_frame(machine.screenptr.data());
    pacer_next_deadline();
}
