// The machine side of the frame loop. A frame is 312 scan lines of 50 Hz video:
// 56 lines of vertical blanking, then 256 visible lines, split where the vertical-blank
// bit that the ROM polls changes. The host's loop calls frame_emulate() once per pass.
#include "frame.h"

#include <algorithm>
#include <cstdio>

#include "cpu.h"
#include "debugger.h"
#include "history.h"
#include "host.h"
#include "memory.h"
#include "monitor.h"
#include "sound.h"
#include "symbols.h"
#include "tape.h"
#include "typing.h"
#include "video.h"

FrameState frame_state;

namespace {

constexpr uint32_t kClockHz = 3'000'000;
constexpr uint32_t kLinesPerSecond = 15'600;  // 50 frames of 312 lines
constexpr uint32_t kBlankingLines = 56;
constexpr uint32_t kVisibleLines = 256;

void put_le32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void prepare_bitmap_info() {
    BitmapInfo& back_info = frame_state.back_info;
    back_info = BitmapInfo{};
    uint8_t* h = back_info.header.data();
    put_le32(h + 0, 40);                                     // header size
    put_le32(h + 4, kScreenWidth);                           // width
    put_le32(h + 8, static_cast<uint32_t>(-kScreenHeight));  // negative: rows top-down
    h[12] = 1;                                               // planes
    h[14] = 1;                                               // bits per pixel
    back_info.palette = CopyPalette;
    g_pBackHeader = &back_info;
    g_pBackPalette = back_info.palette.data();
}

}  // namespace

void machine_power_on() {
    frame_state = FrameState{};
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
    g_1sFreq = host_counter_frequency();
    g_50HzFreq = g_1sFreq / 50;
    g_ElapsedCounter = host_counter();
    g_Timer = 1;
    g_CurrentSpeed = g_50HzFreq;
    g_1sFreq *= 2;  // the speed is measured over two seconds
    g_NextMeasure = g_ElapsedCounter + g_1sFreq;

    memory_set_active_setup(kRamSetup64K);
    memory_reset();
    z80_state.clock_hz = kClockHz;
    sound_init();
    sound_set_freq(kClockHz);
    z80_reset();
    video_ram_start = memory_get_video_ram();
    tape_place_traps();

    prepare_bitmap_info();
    // The desktop's first size query restarts the clock; without a window, do it here.
    frame_clock_reset();
}

uint32_t frame_blanking_budget(uint32_t clock_hz) {
    return clock_hz * kBlankingLines / kLinesPerSecond;
}
uint32_t frame_visible_budget(uint32_t clock_hz) {
    return clock_hz * kVisibleLines / kLinesPerSecond;
}

std::string frame_speed_title(uint32_t clock_hz, uint32_t ticks) {
    char text[64];
    std::snprintf(text, sizeof text, "Zilvart - %1.1f Mhz (%5d%%)", clock_hz / 1'000'000.0,
                  static_cast<int>(ticks));
    return text;
}

void frame_clock_reset() {
    g_ElapsedCounter = host_counter();
    g_ElapsedTemp = g_ElapsedCounter;
    g_NextMeasure = g_ElapsedCounter + g_1sFreq;
    g_Ticks = 0;
}

uint32_t frame_measured_speed() {
    return frame_state.measured_speed;
}

bool frame_due(int64_t now) {
    return g_ElapsedTemp - now < g_50HzFreq;
}

namespace {

int32_t slice_budget(int slice) {
    const uint32_t hz = z80_state.clock_hz;
    return static_cast<int32_t>(slice == 0 ? frame_blanking_budget(hz) : frame_visible_budget(hz));
}

void end_slice(int slice) {
    if (slice == 0) {
        vblank = 0;
        return;
    }
    video_render_changes(screenptr.data(), video_ram_start);
    vblank = 1;
}

}  // namespace

void frame_run_machine() {
    for (int slice = 0; slice < 2; ++slice) {
        z80_run(slice_budget(slice));
        end_slice(slice);
    }
}

bool frame_step(FrameStepper& frame) {
    if (frame.slice >= 2) return false;
    if (frame.left < 0) frame.left = std::max(slice_budget(frame.slice), 0);
    const auto before = static_cast<uint32_t>(z80_state.t_states);
    z80_run(0);
    frame.left -= static_cast<int32_t>(static_cast<uint32_t>(z80_state.t_states) - before);
    if (frame.left <= 0) {
        end_slice(frame.slice);
        ++frame.slice;
        frame.left = -1;
    }
    return true;
}

namespace {

// Where the next frame begins: the rest of one a stop ended, less the processor time
// the monitor's steps took since (at least one instruction of the slice is left), or a
// fresh frame when there is none or the machine was taken back to before the stop.
FrameStepper next_frame() {
    if (!frame_state.stopped_inside) return {};
    frame_state.stopped_inside = false;
    const auto since =
        static_cast<int32_t>(static_cast<uint32_t>(z80_state.t_states) - frame_state.stopped_at);
    if (since < 0) return {};
    FrameStepper frame = frame_state.rest;
    if (frame.left < 0) frame.left = std::max(slice_budget(frame.slice), 0);
    frame.left = std::max(frame.left - since, 0);
    return frame;
}

// While the debugger looks at every instruction the frame goes one step at a time. A
// stop ends the frame's run there: the picture so far is drawn, the past keeps the frame
// as the part of it that ran, and the next frame runs the rest.
void run_watched_frame(FrameStepper frame) {
    uint32_t ran = 0;
    const bool stopped = debugger_run_each([&] {
        frame_step(frame);
        ++ran;
        return frame.slice < 2;
    });
    if (!stopped) return;
    history_frame_cut(ran);
    if (frame.slice < 2) {
        frame_state.stopped_inside = true;
        frame_state.rest = frame;
        frame_state.stopped_at = static_cast<uint32_t>(z80_state.t_states);
        video_render_changes(screenptr.data(), video_ram_start);
    }
    history_mark();
}

}  // namespace

void frame_emulate() {
    const FrameStepper frame = next_frame();
    history_frame_starts(frame);
    if (debugger_active() || !frame_fresh(frame))
        run_watched_frame(frame);
    else
        frame_run_machine();
    if (g_bSound) sound_render(static_cast<uint32_t>(z80_state.t_states));
    tape_keep_wav_sizes();

    // Wait until less than one period remains before this frame's deadline. The
    // deadline moves by exactly one period per frame, so a lag is caught up by running
    // frames back to back, never by skipping one.
    g_ElapsedCounter = host_counter();
    if (g_Timer) {
        while (!frame_due(g_ElapsedCounter)) {
            host_sleep_1ms();
            g_ElapsedCounter = host_counter();
        }
    }

    ++g_Ticks;
    if (g_ElapsedCounter >= g_NextMeasure) {
        g_NextMeasure += g_1sFreq;
        host_set_title(frame_speed_title(z80_state.clock_hz, g_Ticks));
        frame_state.measured_speed = g_Ticks;  // frames in two seconds: 100 at full speed
        g_Ticks = 0;
    }

    host_present_frame(screenptr.data());
    g_ElapsedTemp += g_CurrentSpeed;
}
