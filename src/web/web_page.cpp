// The page's commands: what its script calls on the machine. Everything runs on the
// page's one thread, between frames.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "controls.h"
#include "cpu.h"
#include "fast_load.h"
#include "file_io.h"
#include "frame.h"
#include "history.h"
#include "host.h"
#include "key_picture.h"
#include "keyboard.h"
#include "keys.h"
#include "machine.h"
#include "memory.h"
#include "replay.h"
#include "snapshot.h"
#include "sound.h"
#include "tape.h"
#include "typing.h"
#include "web_host.h"
#include "web_keys.h"
#include "web_link.h"

namespace {

// A burst that catches up after a stall is spread over several display frames, so the
// page stays responsive; the lag itself is made up, never forgiven.
constexpr int kMostFramesPerCall = 8;
// At full speed the machine runs this long in each display frame, leaving the rest of
// it to the browser.
constexpr double kFastMsPerCall = 12.0;

enum OpenResult { kOpened = 0, kUnknownKind = 1, kLoadFailed = 2, kNotTape = 3 };

struct Page {
    bool active = true;  // the page is shown: its frames run
    bool fast = false;   // running unpaced: typed text waits or the tape loads
    uint32_t frames = 0;
    std::string text;  // the last string handed to the script
    LinkRequest link;  // what the address asked for, until the script has taken it
};
Page page;

// The replay the page records into, in the page's own file system until it is downloaded.
constexpr const char* kReplayFile = "/felvetel.zrp";

void one_frame() {
    keys_frame();
    typing_frame();
    if (const std::string why = typing_take_failure(); !why.empty()) host_message_box(why, "Hiba!");
    // A replay being played holds its keys for the frame; at its end the machine runs on.
    if (replay_playing()) replay_play_next();
    frame_emulate();
    ++page.frames;
}

// The page attaches a tape image only to load from it: one without a recording would
// only run the tape out ("Vége a kazettának").
// How the file opened as a tape image is not one: empty (nothing to load) or without a
// recording where the loader would find one.
OpenResult tape_image_fault(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (const File f = open_file(path, "rb")) {
        uint8_t block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f.get())) > 0;)
            bytes.insert(bytes.end(), block, block + n);
    }
    if (bytes.empty()) return kLoadFailed;
    return link_holds_recording(bytes.data(), bytes.size()) ? kOpened : kNotTape;
}

// Full speed starts and ends with a frame: the pacer waits for no slot meanwhile, and
// real time starts afresh after it, with no burst to catch up.
void set_fast(bool fast) {
    if (fast == page.fast) return;
    page.fast = fast;
    g_Timer = fast ? 0 : 1;
    web_host_set_fast(fast);
    if (!fast) frame_clock_reset();
}

// A frame, and whether the ones after it may run unpaced.
void frame_then_pace() {
    one_frame();
    set_fast(fast_load_wanted());
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_start() {
    web_keys_clear();
    machine_power_on();
    frame_startup();
    fast_load_power_on();
    web_host_redraw();
}

// Called for every frame of the display: runs the machine's frames that are due by the
// frame loop's own 50 Hz rule, or at full speed as many as fit in its share of time.
EMSCRIPTEN_KEEPALIVE int web_animation_frame() {
    int n = 0;
    if (!page.active) return 0;
    if (page.fast) {
        const double until = emscripten_get_now() + kFastMsPerCall;
        do {
            frame_then_pace();
            ++n;
        } while (page.fast && page.active && emscripten_get_now() < until);
        return n;
    }
    while (n < kMostFramesPerCall && frame_due(host_counter())) {
        frame_then_pace();
        ++n;
        if (page.fast) break;
    }
    return n;
}

// While the page is hidden nothing runs and no time accumulates, as on the desktop
// while its window is in the background.
EMSCRIPTEN_KEEPALIVE void web_set_active(int active) {
    page.active = active != 0;
    if (active) frame_clock_reset();
}

// A key event of the browser's: `key` and `code` as the event has them, `ctrl` the
// Ctrl key held without AltGr.
EMSCRIPTEN_KEEPALIVE void web_key_event(const char* key, const char* code, int ctrl, int repeat,
                                        int down) {
    const HostKey k = web_host_key(key, code, ctrl != 0, repeat != 0);
    if (down)
        keys_press(k, page.active);
    else
        keys_release(k, page.active);
}
// The machine key at a place of the keyboard: the page's own keys (F1, F5, Home) by it.
EMSCRIPTEN_KEEPALIVE unsigned web_key_place(const char* code) {
    return web_key_position(code);
}
// By character (0) or by position (1).
EMSCRIPTEN_KEEPALIVE void web_key_mode(int by_position) {
    keys_release_all();
    keys_set_mode(by_position ? KeyMode::Position : KeyMode::Character);
}
EMSCRIPTEN_KEEPALIVE void web_use_layout(const char* lines) {
    web_keys_use_layout(lines);
}
// A key of the machine's own, from the on-screen keyboard.
EMSCRIPTEN_KEEPALIVE void web_key(unsigned vk, int down) {
    if (down)
        keys_press(web_machine_key(vk), page.active);
    else
        keys_release(web_machine_key(vk), page.active);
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
    // The page attaches a tape image only to load from it: one without a recording would
    // only run the tape out ("Vége a kazettának").
    if (kind == OpenKind::TapeImage) {
        if (const OpenResult fault = tape_image_fault(p); fault != kOpened) return fault;
    }
    return controls_open_and_run(p, kind) ? kOpened : kLoadFailed;
}

// Recording a replay on (into kReplayFile) or off (the file complete, to download);
// 1 when that worked.
EMSCRIPTEN_KEEPALIVE int web_replay_record(int on) {
    return (on ? replay_record_start(kReplayFile) : replay_record_stop()) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* web_replay_file() {
    return kReplayFile;
}
EMSCRIPTEN_KEEPALIVE int web_replay_playing() {
    return replay_playing() ? 1 : 0;
}
// Why a replay was refused or stopped short; empty when it played to its end.
EMSCRIPTEN_KEEPALIVE const char* web_replay_problem() {
    page.text = replay_play_problem();
    return page.text.c_str();
}

EMSCRIPTEN_KEEPALIVE int web_save_snapshot(const char* path) {
    return snapshot_save(path, machine);
}
EMSCRIPTEN_KEEPALIVE const char* web_recording() {
    return web_host_recording().c_str();
}

// Reset: the machine's Break, a non-maskable interrupt.
EMSCRIPTEN_KEEPALIVE void web_reset() {
    controls_reset();
}
EMSCRIPTEN_KEEPALIVE void web_cold_start() {
    controls_cold_restart();
}
EMSCRIPTEN_KEEPALIVE void web_set_ram(int kilobytes) {
    controls_set_ram(kilobytes == 16 ? kRamSetup16K : kRamSetup64K);
}
EMSCRIPTEN_KEEPALIVE int web_ram() {
    return machine.ram_mask == kRamMask16K ? 16 : 64;
}
EMSCRIPTEN_KEEPALIVE int web_play_record() {
    return controls_play_record() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void web_rewind() {
    tape_rewind();
}
// "Gyors betöltés": typed text and tape loads at full speed, or always real time.
EMSCRIPTEN_KEEPALIVE void web_fast_load(int on) {
    fast_load_set_enabled(on != 0);
}
EMSCRIPTEN_KEEPALIVE int web_fast() {
    return page.fast ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void web_sound(int on) {
    controls_set_sound(on != 0);
}

// The address the page was opened with: what it asks for (a LinkAction), with its
// tape image, the file to fetch, the name and the refusal's words read from below.
EMSCRIPTEN_KEEPALIVE int web_link_parse(const char* fragment, const char* query) {
    page.link = link_parse(fragment, query);
    return static_cast<int>(page.link.action);
}
EMSCRIPTEN_KEEPALIVE const uint8_t* web_link_bytes() {
    return page.link.bytes.data();
}
EMSCRIPTEN_KEEPALIVE size_t web_link_size() {
    return page.link.bytes.size();
}
EMSCRIPTEN_KEEPALIVE const char* web_link_address() {
    return page.link.address.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* web_link_name() {
    return page.link.name.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* web_link_message() {
    return page.link.message.c_str();
}
// The name a fetched file opens as (its extension decides how).
EMSCRIPTEN_KEEPALIVE const char* web_link_open_as(const char* address) {
    link_file_name(address, &page.text);
    return page.text.c_str();
}
// Why the last WAV tape could not be read, in the reader's words; empty when it could.
EMSCRIPTEN_KEEPALIVE const char* web_wav_failure() {
    page.text = tape_wav_failure();
    return page.text.c_str();
}
// The refusals' words the script gives itself: 0 a broken address, 1 not a tape image.
EMSCRIPTEN_KEEPALIVE const char* web_link_text(int which) {
    page.text = which == 0 ? link_text::kBad : link_text::kNotTape;
    return page.text.c_str();
}
EMSCRIPTEN_KEEPALIVE double web_fetch_most_bytes() {
    return static_cast<double>(kFetchMostBytes);
}
EMSCRIPTEN_KEEPALIVE double web_link_most_chars() {
    return static_cast<double>(kLinkMostChars);
}

// The keyboard picture for the on-screen keyboard: a line per key, "host key, label,
// x, y" with tabs between and the label's line break as "\n".
EMSCRIPTEN_KEEPALIVE const char* web_key_picture() {
    page.text.clear();
    for (const PictureKey& k : kKeyPicture) {
        std::string label(k.label);
        for (size_t at; (at = label.find('\n')) != std::string::npos;) label.replace(at, 1, "\\n");
        page.text += std::to_string(keyboard_key_named(k.name)) + '\t' + label + '\t' +
                     std::to_string(k.x) + '\t' + std::to_string(k.y) + '\n';
    }
    return page.text.c_str();
}
EMSCRIPTEN_KEEPALIVE unsigned web_key_named(const char* name) {
    return keyboard_key_named(name);
}

// For the page's own test and its figures.
EMSCRIPTEN_KEEPALIVE uint32_t web_frames() {
    return page.frames;
}
EMSCRIPTEN_KEEPALIVE int web_at_prompt() {
    return typing_at_prompt() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int web_typing_busy() {
    return typing_busy() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* web_screen_text() {
    page.text = typing_screen_text();
    return page.text.c_str();
}

}  // extern "C"
