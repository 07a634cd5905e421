// The machine side of the frame loop: start-up of the machine, one 20 ms frame,
// real-time pacing and the speed title.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "video.h"

// The frame buffer's description: 40-byte bitmap-info header and two palette entries.
struct BitmapInfo {
    std::array<uint8_t, 40> header;
    std::array<uint8_t, 8> palette;  // blue, green, red, reserved; entry 0 then entry 1
};
inline constexpr std::array<uint8_t, 8> CopyPalette = {0x00, 0x00, 0x00, 0x00,
                                                       0xFF, 0xFF, 0xFF, 0x00};

// How a frame run one instruction at a time goes on. A fresh stepper starts at the
// frame's first instruction.
struct FrameStepper {
    int slice = 0;      // 0: blanking, 1: visible, 2: the frame is over
    int32_t left = -1;  // the slice's budget not used yet; -1: the slice has not begun
};
inline bool frame_fresh(const FrameStepper& f) {
    return f.slice == 0 && f.left < 0;
}

// Everything the frame loop keeps, with its values at power-on, so that one assignment
// resets all of it.
struct FrameState {
    // Machine-wide flags (integers used as booleans).
    int active = 1;
    int paused = 0;
    int debug = 0;
    int sound = 1;
    int use_gdi = 0;
    int timer = 0;
    int loading = 0;  // the tape transport runs
    int vblank = 0;

    // The frame buffer: 512 x 256, one bit per pixel, top row first, bit 7 leftmost.
    std::array<uint8_t, kFrameBufferBytes> screen{};
    BitmapInfo back_info{};
    BitmapInfo* back_header = nullptr;
    uint8_t* back_palette = nullptr;

    // Timing, in host counter ticks.
    int64_t freq_1s = 0;
    int64_t freq_50hz = 0;
    int64_t current_speed = 0;
    int64_t elapsed_counter = 0;
    int64_t elapsed_temp = 0;
    int64_t next_measure = 0;
    uint32_t ticks = 0;
    uint32_t measured_speed = 0;

    const uint8_t* video_ram_start = nullptr;

    // A frame a debugger stop ended part way: the next frame is the rest of it, so that
    // stopping does not change what the program meets.
    bool stopped_inside = false;
    FrameStepper rest{};
    uint32_t stopped_at = 0;  // t_states at the stop
};
extern FrameState frame_state;

// The loop's established names, bound for good to their places in frame_state.
inline constexpr int& g_bActive = frame_state.active;
inline constexpr int& g_bPaused = frame_state.paused;
inline constexpr int& g_bDebug = frame_state.debug;
inline constexpr int& g_bSound = frame_state.sound;
inline constexpr int& g_bUseGDI = frame_state.use_gdi;
inline constexpr int& g_Timer = frame_state.timer;
inline constexpr int& loading = frame_state.loading;
inline constexpr int& vblank = frame_state.vblank;
inline constexpr auto& screenptr = frame_state.screen;
inline constexpr BitmapInfo*& g_pBackHeader = frame_state.back_header;
inline constexpr uint8_t*& g_pBackPalette = frame_state.back_palette;
inline constexpr int64_t& g_1sFreq = frame_state.freq_1s;
inline constexpr int64_t& g_50HzFreq = frame_state.freq_50hz;
inline constexpr int64_t& g_CurrentSpeed = frame_state.current_speed;
inline constexpr int64_t& g_ElapsedCounter = frame_state.elapsed_counter;
inline constexpr int64_t& g_ElapsedTemp = frame_state.elapsed_temp;
inline constexpr int64_t& g_NextMeasure = frame_state.next_measure;
inline constexpr uint32_t& g_Ticks = frame_state.ticks;
inline constexpr const uint8_t*& video_ram_start = frame_state.video_ram_start;

// Every module back to its state at program start (used by start-up and tests).
void machine_power_on();
// Timing set-up, the machine brought up, the frame buffer description prepared.
void frame_startup();
// One frame: both processor slices, render, sound, pacing, speed title, present.
void frame_emulate();
// The machine's part of a frame: the blanking slice, the visible slice, the render.
void frame_run_machine();
// The same one instruction at a time, as the past is replayed to a moment inside a
// frame.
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
