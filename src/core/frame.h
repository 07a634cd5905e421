// The machine side of the frame loop: start-up of the machine, one 20 ms frame,
// real-time pacing and the speed title.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "video.h"

// Machine-wide flags (integers used as booleans).
extern int g_bActive;
extern int g_bPaused;
extern int g_bDebug;
extern int g_bSound;
extern int g_bUseGDI;
extern int g_Timer;
extern int loading;  // the tape transport runs
extern int vblank;

// The frame buffer: 512 x 256, one bit per pixel, top row first, bit 7 leftmost.
extern std::array<uint8_t, kFrameBufferBytes> screenptr;

// The frame buffer's description: 40-byte bitmap-info header and two palette entries.
struct BitmapInfo {
    std::array<uint8_t, 40> header;
    std::array<uint8_t, 8> palette;  // blue, green, red, reserved; entry 0 then entry 1
};
inline constexpr std::array<uint8_t, 8> CopyPalette = {0x00, 0x00, 0x00, 0x00,
                                                       0xFF, 0xFF, 0xFF, 0x00};
extern BitmapInfo* g_pBackHeader;
extern uint8_t* g_pBackPalette;

// Timing, in host counter ticks.
extern int64_t g_1sFreq;
extern int64_t g_50HzFreq;
extern int64_t g_CurrentSpeed;
extern int64_t g_ElapsedCounter;
extern int64_t g_ElapsedTemp;
extern int64_t g_NextMeasure;
extern uint32_t g_Ticks;

extern const uint8_t* video_ram_start;

// Every module back to its state at program start (used by start-up and tests).
void machine_power_on();
// Timing set-up, the machine brought up, the frame buffer description prepared.
void frame_startup();
// One frame: both processor slices, render, sound, pacing, speed title, present.
void frame_emulate();
// The machine's part of a frame: the blanking slice, the visible slice, the render.
void frame_run_machine();
// The same one instruction at a time, as the past is replayed to a moment inside a
// frame. A fresh stepper starts at the frame's first instruction.
struct FrameStepper {
    int slice = 0;      // 0: blanking, 1: visible, 2: the frame is over
    int32_t left = -1;  // the slice's budget not used yet; -1: the slice has not begun
};
// Runs the frame's next instruction (and ends its slice when the budget is used up);
// false, running nothing, once the frame is over.
bool frame_step(FrameStepper& frame);
void frame_clock_reset();
// The pacing rule: a frame may start once less than one period remains before its
// deadline. Hosts that cannot sleep (the web page) ask it instead of waiting.
bool frame_due(int64_t now);
// The speed last measured, in per cent of the real machine's (0: none measured yet).
uint32_t frame_measured_speed();

uint32_t frame_blanking_budget(uint32_t clock_hz);
uint32_t frame_visible_budget(uint32_t clock_hz);
std::string frame_speed_title(uint32_t clock_hz, uint32_t ticks);
