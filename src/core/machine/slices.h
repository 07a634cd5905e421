// The machine's part of a frame: the processor's blanking slice, its visible slice and
// the picture drawn at the end, whole or one instruction at a time.
#pragma once

#include <cstdint>

// The video RAM the renderer reads, found once at start-up.
extern const uint8_t* video_ram_start;

// How a frame run one instruction at a time goes on. A fresh stepper starts at the
// frame's first instruction.
struct FrameStepper {
    int slice = 0;       // 0: blanking, 1: visible, 2: the frame is over
    bool begun = false;  // the slice's budget has been set
    int32_t left = 0;    // the slice's budget not used yet, once begun
    // Time the frame had outside its runs (the monitor's steps after a stop, less what
    // going back took back), charged to it as it goes on.
    int32_t spent = 0;
    bool operator==(const FrameStepper&) const = default;
};
inline bool frame_fresh(const FrameStepper& f) {
    return f.slice == 0 && !f.begun && f.spent == 0;
}

// A frame is clock_hz / 50 T-states, its slices ending on that grid: what an instruction
// runs past a slice's end is charged to the next slice (machine.overrun), so that every
// emulated second holds clock_hz T-states however long the instructions.
uint32_t frame_blanking_budget(uint32_t clock_hz);
uint32_t frame_visible_budget(uint32_t clock_hz);
// Slice 0's (blanking) or slice 1's (visible) budget at the processor's clock.
int32_t frame_slice_budget(int slice);

// The blanking slice, the visible slice, the render.
void frame_run_machine();
// The same one instruction at a time, as the past is replayed to a moment inside a
// frame: runs the frame's next instruction (and ends its slice when the budget is used
// up); false, running nothing, once the frame is over.
bool frame_step(FrameStepper& frame);
// Ends the slices whose time is already used up, before an instruction of the frame
// runs; false when that was the rest of the frame.
bool frame_settle(FrameStepper& frame);
