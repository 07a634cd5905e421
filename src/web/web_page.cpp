// The page's commands: what its script calls on the machine. Everything runs on the
// page's one thread, between frames.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "controls.h"
#include "cpu.h"
#include "frame.h"
#include "history.h"
#include "host.h"
#include "machine.h"
#include "memory.h"
#include "snapshot.h"
#include "sound.h"
#include "tape.h"
#include "typing.h"
#include "web_host.h"
#include "web_keys.h"

namespace {

// A burst that catches up after a stall is spread over several display frames, so the
// page stays responsive; the lag itself is made up, never forgiven.
constexpr int kMostFramesPerCall = 8;

enum OpenResult { kOpened = 0, kUnknownKind = 1, kLoadFailed = 2 };

struct Page {
    bool active = true;             // the page is shown: its frames run
    bool autoload_waiting = false;  // a tape's LOAD waits for BASIC's prompt
    uint32_t frames = 0;
    std::string text;  // the last string handed to the script
};
Page page;

void one_frame() {
    // Keys typed before the ROM scans its keyboard would be lost.
    if (page.autoload_waiting && typing_at_prompt()) {
        page.autoload_waiting = false;
        typing_begin_autoload();
    }
    web_keys_frame(page.frames);
    typing_frame();
    if (const std::string why = typing_take_failure(); !why.empty()) host_message_box(why, "Hiba!");
    frame_emulate();
    ++page.frames;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_start() {
    web_keys_clear();
    machine_power_on();
    frame_startup();
    web_host_redraw();
}

// Called for every frame of the display: runs the machine's frames that are due by the
// frame loop's own 50 Hz rule.
EMSCRIPTEN_KEEPALIVE int web_animation_frame() {
    int n = 0;
    while (page.active && n < kMostFramesPerCall && frame_due(host_counter())) {
        one_frame();
        ++n;
    }
    return n;
}

// While the page is hidden nothing runs and no time accumulates, as on the desktop
// while its window is in the background.
EMSCRIPTEN_KEEPALIVE void web_set_active(int active) {
    page.active = active != 0;
    if (active) frame_clock_reset();
}

EMSCRIPTEN_KEEPALIVE unsigned web_vk(const char* key, const char* code) {
    return web_vk_for_key(key, code);
}
EMSCRIPTEN_KEEPALIVE void web_use_layout(const char* lines) {
    web_keys_use_layout(lines);
}
EMSCRIPTEN_KEEPALIVE void web_key(unsigned vk, int down) {
    if (down)
        web_keys_press(vk, page.frames);
    else
        web_keys_release(vk, page.frames);
}
EMSCRIPTEN_KEEPALIVE void web_release_keys() {
    host_key_release_all();
}

EMSCRIPTEN_KEEPALIVE int web_typable(uint32_t code_point) {
    return typing_stroke(static_cast<char32_t>(code_point)).has_value() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int web_type(const char* utf8) {
    return typing_begin(utf8, nullptr) ? 1 : 0;
}

// A file the user opened, by its extension: a tape image is attached and its first
// program loaded and run, a WAV tape attached, a snapshot loaded. The page has no
// memory image dialog.
EMSCRIPTEN_KEEPALIVE int web_open(const char* path) {
    const std::string p(path);
    const OpenKind kind = controls_open_kind(p);
    if (kind == OpenKind::Unknown || kind == OpenKind::MemoryImage) return kUnknownKind;
    const bool opened = controls_open(p, kind);
    if (opened) history_mark();
    if (opened && kind == OpenKind::TapeImage) page.autoload_waiting = true;
    return opened ? kOpened : kLoadFailed;
}

EMSCRIPTEN_KEEPALIVE int web_save_snapshot(const char* path) {
    return snapshot_save(path, machine);
}
EMSCRIPTEN_KEEPALIVE const char* web_recording() {
    return web_host_recording().c_str();
}

// Reset: the machine's Break, a non-maskable interrupt.
EMSCRIPTEN_KEEPALIVE void web_reset() {
    machine.z80_state.nmi_request = 1;
    machine.z80_state.nmi_taken = 0;
    history_mark();
}
EMSCRIPTEN_KEEPALIVE void web_cold_start() {
    controls_cold_restart();
    page.autoload_waiting = false;
    history_mark();
}
EMSCRIPTEN_KEEPALIVE void web_set_ram(int kilobytes) {
    controls_set_ram(kilobytes == 16 ? kRamSetup16K : kRamSetup64K);
    history_mark();
}
EMSCRIPTEN_KEEPALIVE int web_ram() {
    return machine.ram_mask == kRamMask16K ? 16 : 64;
}
EMSCRIPTEN_KEEPALIVE int web_play_record() {
    machine.loading = tape_press_play();
    return machine.loading;
}
EMSCRIPTEN_KEEPALIVE void web_rewind() {
    tape_rewind();
}
EMSCRIPTEN_KEEPALIVE void web_sound(int on) {
    g_bSound = on ? 1 : 0;
    if (g_bSound)
        sound_init();
    else
        sound_close();
}

// For the page's own test and its figures.
EMSCRIPTEN_KEEPALIVE uint32_t web_frames() {
    return page.frames;
}
EMSCRIPTEN_KEEPALIVE int web_at_prompt() {
    return typing_at_prompt() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int web_typing_busy() {
    return typing_busy() || page.autoload_waiting ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* web_screen_text() {
    page.text = typing_screen_text();
    return page.text.c_str();
}

}  // extern "C"
