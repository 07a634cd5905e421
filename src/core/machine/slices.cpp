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

constexpr uint32_t kLinesPerSecond = 15'600;  // 50 frames of 312 lines
constexpr uint32_t kBlankingLines = 56;
constexpr uint32_t kVisibleLines = 256;

}  // namespace

uint32_t frame_blanking_budget(uint32_t clock_hz) {
    return clock_hz * kBlankingLines / kLinesPerSecond;
}
uint32_t frame_visible_budget(uint32_t clock_hz) {
    return clock_hz * kVisibleLines / kLinesPerSecond;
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

void frame_run_machine() {
    for (int slice = 0; slice < 2; ++slice) {
        z80_run(frame_slice_budget(slice));
        end_slice(slice);
    }
}

bool frame_step(FrameStepper& frame) {
    if (frame.slice >= 2) return false;
    if (frame.left < 0) frame.left = std::max(frame_slice_budget(frame.slice), 0);
    const auto before = static_cast<uint32_t>(machine.z80_state.t_states);
    z80_run(0);
    frame.left -= static_cast<int32_t>(static_cast<uint32_t>(machine.z80_state.t_states) - before);
    if (frame.left <= 0) {
        end_slice(frame.slice);
        ++frame.slice;
        frame.left = -1;
    }
    return true;
}
