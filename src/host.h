// The platform seam: everything the machine core asks of the world outside it.
// The desktop program implements it with Qt (src/qt), tests, benchmarks and the
// command-line runner with src/headless. The core includes nothing else of a host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Key state, indexed by Windows virtual-key codes (the key matrix is defined in them).
bool host_key_is_down(unsigned vk);
void host_key_set(unsigned vk, bool down);  // text typed into the machine presses keys
void host_key_release_all();

// Monotonic counter in ticks of host_counter_frequency() per second.
int64_t host_counter();
int64_t host_counter_frequency();
// Sleeps until host_counter() has reached `counter` (or a little later); at once when it
// has already.
void host_sleep_until(int64_t counter);

// Wave output: one 44 100 Hz, 16-bit, mono PCM device driven without callbacks, in the
// manner of waveOut. Every call returns 0 on success or a non-zero error code.
// A header is prepared, queued, and later found with WAVE_DONE set when the device has
// played it (the host refreshes the flags whenever the core calls into the device).
enum : uint32_t {
    WAVE_DONE = 0x01,
    WAVE_PREPARED = 0x02,
    WAVE_INQUEUE = 0x10,
};
struct WaveHeader {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t flags = 0;
};
int host_wave_open();  // 44 100 Hz, 16 bit, mono
int host_wave_close();
int host_wave_reset();  // stops playback; queued headers come back done
int host_wave_pause();
int host_wave_restart();
int host_wave_get_position(uint32_t* played_bytes);
int host_wave_prepare(WaveHeader* header);
int host_wave_unprepare(WaveHeader* header);
int host_wave_write(WaveHeader* header);

// The diagnostic log ("log.txt" in the desktop program). Text goes out as given.
void host_log(std::string_view text);

// A modal message box with one OK button.
void host_message_box(std::string_view text, std::string_view caption);

// File selection. `title`, `filters` ("Description|*.a;*.b" pairs joined by '\n') and
// `save` come from the file kind table; an empty result means the user cancelled.
// A kind with range fields passes them in and gets the edited texts back.
// The kinds of file the user chooses; each fixes its dialog (src/core/media/ui.cpp).
enum class FileKind : int {
    WavSave = 2,
    WavAttach = 4,
    SnapshotSave = 5,
    SnapshotLoad = 6,
    BinLoad = 8,
    CharsetLoad = 9,
    BinSave = 10,
    TapeAttach = 11,
    TapeSave = 12,
    LabelLoad = 13,
    VideoSave = 14,
    SoundSave = 15,
    ReplaySave = 16,
    ReplayLoad = 17,
    PictureSave = 18,
};
struct RangeFields {
    std::string start;  // at most 5 characters each
    std::string end;
};
std::string host_choose_file(FileKind kind, bool save, std::string_view title,
                             std::string_view filters, RangeFields* range);

// Window title and presentation of the frame buffer (512 x 256, 1 bit per pixel).
void host_set_title(std::string_view title);
void host_present_frame(const uint8_t* frame_buffer);

// Monitor drawing: fixed-pitch text with opaque cells in the window colours.
struct HostRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct HostFontMetrics {
    int width = 8;   // maximum character width in pixels
    int height = 8;  // character height in pixels
};
HostRect host_monitor_client_rect();
HostFontMetrics host_monitor_font();
void host_monitor_begin();  // before a page is drawn
void host_monitor_text(int x, int y, std::string_view text);
void host_monitor_hline(int x0, int x1, int y);
void host_monitor_end();  // after a page is drawn
