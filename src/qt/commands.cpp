#include "commands.h"

#include <array>
#include <cstdio>

#include "cpu.h"
#include "dialogs.h"
#include "display.h"
#include "file_io.h"
#include "frame.h"
#include "keyboard.h"
#include "keymap.h"
#include "memory.h"
#include "menu.h"
#include "monitor.h"
#include "screenshot.h"
#include "snapshot.h"
#include "sound.h"
#include "tape.h"
#include "ui.h"
#include "video.h"
#include "window.h"

namespace {

constexpr const char* kErrorCaption = "Hiba!";
constexpr const char* kLoadFailed = "A megadott file betöltése sikertelen.";
constexpr const char* kSaveFailed = "A kimentés sikertelen.";
constexpr const char* kCharsetFailed = "A megadott karakterkészlet betöltése sikertelen.";
constexpr uint32_t kWavRate = 44'100;
constexpr int kWheelNotch = 120;
constexpr int kLinesPerNotch = 30;
constexpr int kWheelPerLine = kWheelNotch / kLinesPerNotch;

struct Accelerator {
    unsigned vk;
    bool alt;
    int command;
};
constexpr std::array<Accelerator, 6> kAccelerators = {{
    {'C', true, cmd::AttachWav},
    {'D', true, cmd::AttachZtp},
    {vk::F1, true, cmd::Restart},
    {vk::F3, true, cmd::Timer},
    {vk::F5, false, cmd::PlayRecord},
    {vk::Home, false, cmd::Rewind},
}};

bool menu_loop = false;
bool app_active = true;
bool background_run = false;
// Wheel distance short of a line: fine-grained wheels and touchpads send small steps
// that only together make a line.
int wheel_rest = 0;

void error_box(const char* text) {
    show_message(text, kErrorCaption);
}

// A field without a hexadecimal digit stops the command with its failure message.
bool read_range(const RangeFields& range, uint16_t& start, uint32_t& count, const char* failure) {
    uint16_t end = 0;
    if (!parse_range_field(range.start, start) || !parse_range_field(range.end, end)) {
        error_box(failure);
        return false;
    }
    count = end > start ? uint32_t{end} - start + 1 : 0;
    return true;
}

void load_range() {
    RangeFields range = default_range();
    if (const std::string name = ui_select_file(8, &range); !name.empty())
        load_bin_in_range(name, range);
}

void save_range() {
    RangeFields range = default_range();
    const std::string name = ui_select_file(10, &range);
    if (name.empty()) return;
    uint16_t start = 0;
    uint32_t count = 0;
    if (!read_range(range, start, count, kSaveFailed)) return;
    memory_save_bin(name, start, count);  // a failure is reported with every other save
}

void pause_toggle() {
    g_bPaused = !g_bPaused;
    g_bActive = (!g_bActive && !g_bDebug && !g_bPaused) ? 1 : 0;
    if (g_bActive) {
        window_set_title("Zilvart - (Újraindítva)");
        window_check(cmd::Pause, false);
    } else if (!g_bDebug) {
        window_set_title("Zilvart - (Felfüggesztve)");
        window_check(cmd::Pause, true);
    }
}

void monitor_toggle() {
    g_bDebug = !g_bDebug;
    g_bActive = (!g_bActive && !g_bDebug && !g_bPaused) ? 1 : 0;
    if (g_bDebug) {
        window_set_title("Zilvart - (Monitor)");
        debug(1);
    } else {
        window_invalidate(true);
        window_set_title(g_bActive ? "Zilvart - (Újraindítva)" : "Zilvart - (Felfüggesztve)");
        // A pause chosen inside the monitor shows its check mark now that it holds.
        window_check(cmd::Pause, g_bPaused != 0);
    }
    window_check(cmd::Monitor, g_bDebug != 0);
}

void switch_display_path() {
    const WinRect r = window_outer_rect();
    g_bUseGDI = !g_bUseGDI;
    if (g_bUseGDI)
        ReleaseAllObjects();
    else
        g_bUseGDI = InitSurfaces() != 0 ? 1 : 0;
    window_move(r);
    window_check(cmd::PlainDisplay, g_bUseGDI != 0);
}

void set_ram(int id) {
    window_check(cmd::Ram16, false);
    window_check(cmd::Ram64, false);
    window_check(id, true);
    memory_set_active_setup(id - cmd::Ram16);
    memory_reset();
    z80_reset();
}

void raise_nmi() {
    z80_state.nmi_request = 1;
    z80_state.nmi_taken = 0;
}

std::string chosen(int kind) {
    return ui_select_file(kind);
}

// A tape that cannot be read is refused as a dropped one is, and nothing changes.
std::string chosen_readable(int kind) {
    const std::string name = chosen(kind);
    if (name.empty() || open_file(name, "rb")) return name;
    error_box(kLoadFailed);
    return {};
}

void monitor_scroll(int direction, int count) {
    debug_diff_page(direction, count);
    debug(0);
}

}  // namespace

RangeFields default_range() {
    char start_text[8], end_text[8];
    std::snprintf(start_text, sizeof start_text, "%04X", 0u);
    std::snprintf(end_text, sizeof end_text, "%04X", 0xFFFFu);
    return {start_text, end_text};
}

void load_bin_in_range(const std::string& name, const RangeFields& range) {
    uint16_t start = 0;
    uint32_t count = 0;
    if (!read_range(range, start, count, kLoadFailed)) return;
    if (!memory_load_bin_from_file(name, start, count)) error_box(kLoadFailed);
    // Changed ROM code takes effect from a reset, whether or not the load worked.
    if (start <= 0x3FFF) z80_reset();
}

bool parse_range_field(const std::string& text, uint16_t& value) {
    unsigned v = 0;
    if (std::sscanf(text.c_str(), "%4X", &v) != 1) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

void command(int id) {
    switch (id) {
        case cmd::Exit: window_post_close(); break;
        case cmd::About: ui_about_dialog(); break;
        case cmd::Pause: pause_toggle(); break;
        case cmd::Reset: raise_nmi(); break;
        case cmd::Timer:
            g_Timer = !g_Timer;
            window_check(cmd::Timer, g_Timer != 0);
            sound_reset();
            break;
        case cmd::Monitor: monitor_toggle(); break;
        case cmd::Restart:
            z80_reset();
            sound_reset();
            break;
        case cmd::SavePicture: save_bitmap(); break;
        case cmd::Sound:
            g_bSound = !g_bSound;
            window_check(cmd::Sound, g_bSound != 0);
            if (g_bSound)
                sound_init();
            else
                sound_close();
            break;
        case cmd::CreateWav:
            if (const std::string name = chosen(2); !name.empty()) tape_create_wav(name, kWavRate);
            break;
        case cmd::CloseWav:
            tape_close_wav();
            z80_state.wav_next_sample = 0;
            break;
        case cmd::PlayRecord:
            loading = tape_press_play();
            window_check(cmd::PlayRecord, loading != 0);
            break;
        case cmd::Rewind: tape_rewind(); break;
        case cmd::ColdRestart:
            memory_reset();
            z80_reset();
            sound_reset();
            video_reset();
            break;
        case cmd::PlainDisplay: switch_display_path(); break;
        case cmd::Ram16:
        case cmd::Ram64: set_ram(id); break;
        case cmd::LoadSnapshot: ui_load_pss(memory_get_ram()); break;
        case cmd::SaveSnapshot: ui_save_pss(memory_get_ram()); break;
        case cmd::Keyboard: ui_show_keyboard(); break;
        case cmd::AttachWav:
            if (const std::string name = chosen_readable(4); !name.empty()) tape_open_wav(name);
            break;
        case cmd::Columns32:
            single_dotclk = !single_dotclk;
            window_check(cmd::Columns32, single_dotclk != 0);
            ResizeWindow();
            window_invalidate(false);
            break;
        case cmd::LoadBin: load_range(); break;
        case cmd::LoadCharset:
            if (const std::string name = chosen(9); !name.empty() && !video_set_charset(name))
                error_box(kCharsetFailed);
            break;
        case cmd::RestoreCharset: video_reset(); break;
        case cmd::SaveBin: save_range(); break;
        case cmd::AttachZtp:
            if (const std::string name = chosen_readable(11); !name.empty()) tape_attach_ztp(name);
            break;
        case cmd::DetachZtp: tape_detach_ztp(); break;
        case cmd::KeysByPosition: {
            const bool by_position = keymap_mapping() != KeyMapping::Position;
            keymap_set_mapping(by_position ? KeyMapping::Position : KeyMapping::Layout);
            window_check(cmd::KeysByPosition, by_position);
            break;
        }
        default: break;
    }
    report_failed_saves();
}

void report_failed_saves() {
    for (const SaveFailure& f : save_failures_take()) error_box(save_failure_text(f).c_str());
}

void window_command(int id) {
    command(id);
    if (id != cmd::Exit) frame_clock_reset();
}

bool translate_accelerator(unsigned vk, bool alt, bool ctrl, bool shift) {
    if (ctrl || shift) return false;
    for (const auto& a : kAccelerators) {
        if (a.vk == vk && a.alt == alt) {
            window_command(a.command);
            return true;
        }
    }
    return false;
}

void reserved_key(unsigned vk) {
    const bool monitor = g_bDebug != 0;
    switch (vk) {
        case vk::Return:
            if (monitor) {
                z80_run(0);
                step(1);
            }
            break;
        case vk::Pause: window_command(cmd::Pause); break;
        case vk::Escape: window_command(cmd::Monitor); break;
        case vk::Prior:
            if (monitor) monitor_scroll(-1, 0);
            break;
        case vk::Next:
            if (monitor) monitor_scroll(+1, 0);
            break;
        case vk::Up:
            if (monitor) monitor_scroll(-1, 1);
            break;
        case vk::Down:
            if (monitor) monitor_scroll(+1, 1);
            break;
        case vk::F1:
            if (monitor) {
                set_monitor_page(0);
                debug(1);
            } else {
                raise_nmi();
            }
            break;
        case vk::F2:
            if (monitor) {
                set_monitor_page(1);
                debug(1);
            } else {
                save_bitmap();
            }
            break;
        default: break;
    }
}

void app_activated(bool active) {
    app_active = active;
    g_bActive = ((active || background_run) && !g_bPaused && !g_bDebug) ? 1 : 0;
}

void run_in_background(bool on) {
    background_run = on;
    app_activated(app_active);
}

void mouse_wheel(int delta) {
    if (!g_bDebug) {
        wheel_rest = 0;
        return;
    }
    // A count of 0 would page: a step short of a line waits for the next one.
    wheel_rest += delta;
    const int lines = wheel_rest / kWheelPerLine;
    wheel_rest -= lines * kWheelPerLine;
    if (lines != 0) monitor_scroll(lines < 0 ? +1 : -1, lines < 0 ? -lines : lines);
}

void menu_loop_entered() {
    menu_loop = true;
    sound_pause();
}

void menu_loop_left() {
    menu_loop = false;
    frame_clock_reset();
    sound_resume();
    sound_reset();
    keyboard_reset();
}

bool in_menu_loop() {
    return menu_loop;
}

int ui_load_pss(uint8_t* ram) {
    const std::string name = ui_select_file(6);
    if (!name.empty() && !snapshot_load(name, ram)) error_box(kLoadFailed);
    return 1;
}

int ui_save_pss(uint8_t* ram) {
    if (const std::string name = ui_select_file(5); !name.empty()) snapshot_save(name, ram);
    return 1;
}

void ui_about_dialog() {
    about_dialog();
}
void ui_show_keyboard() {
    keyboard_dialog();
}
