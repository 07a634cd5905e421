// host.h in a web page. The page's script (page.js) owns the canvas, Web Audio, the
// file picker and downloads; this side keeps the key state, the wave device's queue and
// the frame buffer's pixels.
#include "web_host.h"

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "frame.h"
#include "host.h"
#include "keys.h"
#include "machine.h"
#include "video.h"

// clang-format off
EM_JS(double, js_audio_now, (), { return Module.zvAudio.now(); });
EM_JS(double, js_audio_play, (const int16_t* samples, int count), {
    return Module.zvAudio.play(samples, count);
});
EM_JS(void, js_audio_stop, (), { Module.zvAudio.stop(); });
EM_JS(void, js_audio_pause, (int paused), { Module.zvAudio.pause(paused); });
EM_JS(void, js_present, (const uint8_t* rgba), { Module.zvPresent(rgba); });
EM_JS(void, js_log, (const char* text, int length), {
    console.log(UTF8ToString(text, length));
});
EM_JS(void, js_message, (const char* text, const char* caption), {
    Module.zvMessage(UTF8ToString(text), UTF8ToString(caption));
});
EM_JS(void, js_title, (const char* text), { Module.zvTitle(UTF8ToString(text)); });
EM_JS(void, js_tape_recording, (const char* path), { Module.zvTapeRecording(UTF8ToString(path)); });
// clang-format on

namespace {

constexpr int kStillPlaying = 33;  // waveOut's codes
constexpr int kUnprepared = 34;
constexpr uint32_t kBlack = 0xFF000000u;  // RGBA in memory order, little-endian
constexpr uint32_t kWhite = 0xFFFFFFFFu;

struct Queued {
    WaveHeader* header;
    double end;  // audio clock time at which the block has played
};

struct WebHost {
    bool wave_open = false;
    bool wave_paused = false;
    uint32_t played_bytes = 0;
    std::deque<Queued> queue;
    std::array<uint8_t, kFrameBufferBytes> shown{};
    bool shown_valid = false;
    std::array<uint32_t, kScreenWidth * kScreenHeight> rgba{};
    int recordings = 0;
    std::string recording;
    bool fast = false;
};
WebHost web;

void finish_front() {
    WaveHeader* h = web.queue.front().header;
    web.queue.pop_front();
    h->flags = (h->flags & ~WAVE_INQUEUE) | WAVE_DONE;
    web.played_bytes += h->length;
}

// The device tells what it has played whenever the core calls into it.
void refresh_wave() {
    if (web.wave_paused) return;
    const double now = js_audio_now();
    while (!web.queue.empty() && web.queue.front().end <= now) finish_front();
}

}  // namespace

const std::string& web_host_recording() {
    return web.recording;
}

bool host_key_is_down(unsigned vk) {
    return keys_down(vk);
}
void host_key_set(unsigned vk, bool down) {
    keys_type(vk, down);
}
// The typing engine's keys stay down: it lets them go itself.
void host_key_release_all() {
    keys_release_all();
}

int64_t host_counter() {
    return static_cast<int64_t>(emscripten_get_now() * 1000.0);
}
int64_t host_counter_frequency() {
    return 1'000'000;
}
// Never reached: the page starts a frame only when it is due (frame_due), so the frame
// loop finds nothing to wait for, and a page must not block its thread anyway.
void host_sleep_until(int64_t) {}

int host_wave_open() {
    web.wave_open = true;
    web.wave_paused = false;
    web.played_bytes = 0;
    web.queue.clear();
    js_audio_pause(0);
    return 0;
}
int host_wave_close() {
    refresh_wave();
    if (!web.queue.empty()) return kStillPlaying;
    web.wave_open = false;
    return 0;
}
int host_wave_reset() {
    js_audio_stop();
    while (!web.queue.empty()) finish_front();
    web.played_bytes = 0;
    return 0;
}
int host_wave_pause() {
    web.wave_paused = true;
    js_audio_pause(1);
    return 0;
}
int host_wave_restart() {
    web.wave_paused = false;
    js_audio_pause(0);
    return 0;
}
int host_wave_get_position(uint32_t* played_bytes) {
    refresh_wave();
    *played_bytes = web.played_bytes;
    return 0;
}
int host_wave_prepare(WaveHeader* header) {
    refresh_wave();
    header->flags |= WAVE_PREPARED;
    return 0;
}
int host_wave_unprepare(WaveHeader* header) {
    refresh_wave();
    if (header->flags & WAVE_INQUEUE) return kStillPlaying;
    header->flags &= ~WAVE_PREPARED;
    return 0;
}
int host_wave_write(WaveHeader* header) {
    if (!(header->flags & WAVE_PREPARED)) return kUnprepared;
    header->flags = (header->flags & ~WAVE_DONE) | WAVE_INQUEUE;
    if (web.fast) {
        web.queue.push_back(Queued{header, 0});
        refresh_wave();
        return 0;
    }
    const double end = js_audio_play(reinterpret_cast<const int16_t*>(header->data),
                                     static_cast<int>(header->length / 2));
    web.queue.push_back(Queued{header, end});
    refresh_wave();
    return 0;
}

void host_log(std::string_view text) {
    js_log(text.data(), static_cast<int>(text.size()));
}

void host_message_box(std::string_view text, std::string_view caption) {
    js_message(std::string(text).c_str(), std::string(caption).c_str());
}

// A page cannot ask for a file name in the middle of a frame: a SAVE to tape records
// into a file of its own, which the page then offers as a download.
std::string host_choose_file(FileKind kind, bool, std::string_view, std::string_view,
                             RangeFields*) {
    if (kind != FileKind::TapeSave) return {};
    web.recording = "/felvetel-" + std::to_string(++web.recordings) + ".ztp";
    js_tape_recording(web.recording.c_str());
    return web.recording;
}

void host_set_title(std::string_view title) {
    js_title(std::string(title).c_str());
}

// Only a changed picture is drawn again: at the prompt most frames show the same screen.
void host_present_frame(const uint8_t* frame_buffer) {
    if (web.fast) return;
    bool same = web.shown_valid;
    for (int i = 0; same && i < kFrameBufferBytes; ++i) same = web.shown[i] == frame_buffer[i];
    if (same) return;
    for (int i = 0; i < kFrameBufferBytes; ++i) {
        const uint8_t byte = frame_buffer[i];
        web.shown[i] = byte;
        for (int bit = 0; bit < 8; ++bit)
            web.rgba[i * 8 + bit] = (byte & (0x80 >> bit)) ? kWhite : kBlack;
    }
    web.shown_valid = true;
    js_present(reinterpret_cast<const uint8_t*>(web.rgba.data()));
}

void web_host_set_fast(bool fast) {
    web.fast = fast;
    if (!fast) web_host_redraw();
}

void web_host_redraw() {
    web.shown_valid = false;
    host_present_frame(machine.screenptr.data());
}

// The page has no monitor view.
HostRect host_monitor_client_rect() {
    return HostRect{0, 0, kScreenWidth, 384};
}
HostFontMetrics host_monitor_font() {
    return HostFontMetrics{};
}
void host_monitor_begin() {}
void host_monitor_text(int, int, std::string_view) {}
void host_monitor_hline(int, int, int) {}
void host_monitor_end() {}
