// The machine's part of a frame. A frame is 312 scan lines of 50 Hz video: 56 lines of
// vertical blanking, then 256 visible lines, split where the vertical-blank bit that the
// ROM polls changes.
#include "slices.h"

#include <algorithm>

#include "cpu.h"
#include "machine.h"
#include "video.h"

const uint8_t* video_ram_start = nullptr;

namespace {

constexpr uint32_t kFramesPerSecond = 50;
constexpr uint32_t kLinesPerSecond = 15'600;  // 50 frames of 312 lines
constexpr uint32_t kBlankingLines = 56;

uint32_t t_now() {
    return static_cast<uint32_t>(machine.z80_state.t_states);
}

}  // namespace

uint32_t frame_blanking_budget(uint32_t clock_hz) {
    return clock_hz * kBlankingLines / kLinesPerSecond;
}
uint32_t frame_visible_budget(uint32_t clock_hz) {
    // The rest of the frame, not the visible lines' share rounded down: a frame is a
    // fiftieth of a second exactly.
    return clock_hz / kFramesPerSecond - frame_blanking_budget(clock_hz);
}

int32_t frame_slice_budget(int slice) {
    const uint32_t hz = machine.z80_state.clock_hz;
    return static_cast<int32_t>(slice == 0 ? frame_blanking_budget(hz) : frame_visible_budget(hz));
}

namespace {

void end_slice(int slice) {
    if (slice == 0) {
        machine.vblank = 0;
        return;
    }
    video_render_changes(machine.screenptr.data(), video_ram_start);
    machine.vblank = 1;
}

}  // namespace

// Each slice passes what its last instruction ran over on to the next (one instruction, a
// block copy, can outlast several) and the next begins.
bool frame_settle(FrameStepper& f) {
    while (f.slice < 2) {
        if (!f.begun) {
            f.left = frame_slice_budget(f.slice) - machine.overrun;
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

void frame_run_machine() {
    FrameStepper f;
    while (frame_settle(f)) {
        const uint32_t before = t_now();
        z80_run(f.left);
        // A run that stopped short (instructions that take no time) ends its slice.
        f.left = std::min(f.left - static_cast<int32_t>(t_now() - before), 0);
    }
}

bool frame_step(FrameStepper& frame) {
    if (!frame_settle(frame)) return false;
    const uint32_t before = t_now();
    z80_run(0);
    frame.left -= static_cast<int32_t>(t_now() - before);
    frame_settle(frame);  // a slice ends with its last instruction
    return true;
}
