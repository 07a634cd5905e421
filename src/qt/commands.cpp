/*
 * Carries out the menu's commands and shortcut keys and decides when the machine runs. A constexpr
 * table ties command ids to labels, keys and functions; window_command runs an entry through
 * command, then brings the history, the status line and the frame clock up to date. Reserved keys
 * enter by reserved_key, where the monitor's own key table comes first while g_bDebug is set.
 * Whether the machine runs is held in g_bActive, which pause_toggle, monitor_toggle and
 * app_activated work out from the pause, monitor and background flags. Files opened from the
 * dialog and from the recent list meet in open_as.
 */
#include "commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "breakpoints.h"
#include "controls.h"
#include "cpu.h"
#include "debugger.h"
#include "desktop.h"
#include "dialogs.h"
#include "display.h"
#include "fast_load.h"
#include "file_io.h"
#include "frame.h"
#include "gdb_server.h"
#include "history.h"
#include "keyboard.h"
#include "keymap.h"
#include "machine.h"
#include "memory.h"
#include "menu.h"
#include "monitor.h"
#include "recording.h"
#include "screenshot.h"
#include "settings.h"
#include "snapshot.h"
#include "sound.h"
#include "status.h"
#include "symbols.h"
#include "tape.h"
#include "ui.h"
#include "video.h"
#include "window.h"

namespace {

constexpr const char* kSaveFailed = "A kimentés sikertelen.";
constexpr const char* kCharsetFailed = "A megadott karakterkészlet betöltése sikertelen.";
constexpr const char* kRestartedTitle = "Zilvart - (Újraindítva)";
constexpr const char* kPausedTitle = "Zilvart - (Felfüggesztve)";
constexpr const char* kBackgroundTitle = "Zilvart - (Háttérben megállítva)";
constexpr const char* kMonitorTitle = "Zilvart - (Monitor)";

constexpr uint32_t kWavRate = 44'100;
// The wheel's unit in Windows and Qt: one full notch is reported as 120.
constexpr int kWheelNotch = 120;
constexpr int kLinesPerNotch = 30;
// 120 / 30 = 4 units of wheel travel for each line. The division must come out above zero, because
// mouse_wheel divides by it.
constexpr int kWheelPerLine = kWheelNotch / kLinesPerNotch;

bool menu_loop = false;
// The last activation state that app_activated was given. It is kept so that a changed background
// flag can be applied at once by calling app_activated again with the same state.
bool app_active = true;
bool background_run = false;  // for a while: dropped files being loaded
// The user's menu option, kept apart from background_run: when a temporary load ends and clears
// its own flag, the option stays as the user set it.
bool background_option = false;
// The title says so; coming back to the front gives back the title of before.
bool stopped_in_background = false;
// Holds a meaningful title only while stopped_in_background is true.
std::string title_before_background;
bool ask_before_losing = false;
// Wheel distance short of a line: fine-grained wheels and touchpads send small steps
// that only together make a line.
int wheel_rest = 0;

// A field without a hexadecimal digit stops the command with its failure message.
bool read_range(const RangeFields& range, uint16_t& start, uint32_t& count, const char* failure) {
    // Both fields must parse before the count is formed. On failure the box with the caller's
    // message has already been shown, so callers just return.
    uint16_t end = 0;
    if (!parse_range_field(range.start, start) || !parse_range_field(range.end, end)) {
        show_error(failure);
        return false;
    }
    // Both ends count, and the sum is done in 32 bits because the full range does not fit in 16:
    // 0000 to FFFF gives 65535 - 0 + 1 = 65536. An end below the start gives 0 instead of wrapping
    // to a huge count.
    count = end > start ? uint32_t{end} - start + 1 : 0;
    return true;
}

void note_save(bool saved, const std::string& name) {
    status_note((saved ? "Mentve: " : "Sikertelen mentés: ") + status_file_name(name));
}

// Opens a file as the command of its kind does: the failure box when it cannot, the
// result on the status line, and when it worked the file first among the recent ones.
void open_as(FileKind kind, const std::string& name, const RangeFields& range) {
    bool opened = false;
    switch (kind) {
        case FileKind::WavAttach: opened = controls_open(name, OpenKind::WavTape); break;
        case FileKind::SnapshotLoad: opened = controls_open(name, OpenKind::Snapshot); break;
        // It says why itself.
        case FileKind::BinLoad: opened = load_bin_in_range(name, range); break;
        // A nonzero result from video_set_charset is success; the same holds for
        // memory_load_bin_from_file and memory_save_bin.
        case FileKind::CharsetLoad: opened = video_set_charset(name) != 0; break;
        case FileKind::TapeAttach:  // an empty image is a blank tape to record onto
            // The assignment inside the condition is meant: readability is the whole test of
            // success here, and the attaching itself gives no result to check.
            if ((opened = file_readable(name))) tape_attach_ztp(name);
            break;
        // Kinds that are only saved or have their own loader, such as LabelFile choices, end here
        // without a box, a status note or a place in the recent list.
        default: return;
    }
    if (!opened && kind != FileKind::BinLoad)
        show_error(kind == FileKind::CharsetLoad ? kCharsetFailed : kFileLoadFailed);
    const bool tape = kind == FileKind::WavAttach || kind == FileKind::TapeAttach;
    status_note((opened ? (tape ? "Csatolva: " : "Betöltve: ") : "Sikertelen betöltés: ") +
                status_file_name(name));
    // Only a file that opened may enter the recent list, so a failed try leaves the list and its
    // menu as they were.
    if (!opened) return;
    settings_add_recent({kind, name});
    // The menu items are numbered by place in the list, so their labels must be renewed whenever
    // the list changes; open_recent would otherwise open a different file than the one shown.
    show_recent_files();
}

// The dialog gets the full range as its starting value and may change it; open_as uses the range
// for memory images only. An empty name opens nothing.
void open_chosen(FileKind kind) {
    RangeFields range = default_range();
    if (const std::string name = ui_select_file(kind, &range); !name.empty())
        open_as(kind, name, range);
}

// A file that is gone leaves the list; a memory image asks for its range again.
void open_recent(int index) {
    // A copy of the list, since both the forgetting and the reopening below change the stored one.
    const std::vector<RecentFile> files = settings_recent();
    // The menu has five fixed items while the list may be shorter, so an index past its end is
    // ignored.
    if (index < 0 || index >= static_cast<int>(files.size())) return;
    // Copied as well: open_as takes the path by reference and hands it on to settings_add_recent,
    // so it must not refer into the list being changed.
    const RecentFile f = files[static_cast<size_t>(index)];
    if (!file_readable(f.path)) {
        show_error(kFileLoadFailed);
        status_note("Sikertelen betöltés: " + status_file_name(f.path));
        settings_forget_recent(f.path);
        show_recent_files();
        return;
    }
    RangeFields range = default_range();
    // Cancelling the range question opens nothing and keeps the file in the list.
    if (f.kind == FileKind::BinLoad && !ask_range_fields(ui_file_title(FileKind::BinLoad), range))
        return;
    open_as(f.kind, f.path, range);
}

// The range is checked only after a file name was chosen, and a field that does not parse stops
// the save before memory_save_bin is called.
void save_range() {
    RangeFields range = default_range();
    const std::string name = ui_select_file(FileKind::BinSave, &range);
    if (name.empty()) return;
    uint16_t start = 0;
    uint32_t count = 0;
    if (!read_range(range, start, count, kSaveFailed)) return;
    // A failure is reported with every other save.
    note_save(memory_save_bin(name, start, count) != 0, name);
}

// The picture as the window shows it, 4:3, not the frame buffer's 512 x 256; into the
// pictures' folder, made when it is not there yet (a fresh account's Pictures).
void save_picture() {
    const std::string folder = settings_pictures_folder();
    std::error_code ec;
    // With the error code given, a folder that cannot be made does not throw. The code is not
    // looked at: the empty name from save_screenshot decides which message is shown.
    std::filesystem::create_directories(folder, ec);
    const std::string name = save_screenshot(folder);
    status_note(name.empty() ? "A kép mentése sikertelen."
                             : "Kép mentve: " + status_file_name(name));
}

void choose_pictures_folder() {
    const std::string folder = choose_folder("Képek mappája", settings_pictures_folder());
    if (folder.empty()) return;
    settings_set_pictures_folder(folder);
    status_note("A képek helye: " + folder);
}

// Flips the pause and works out g_bActive from it. Running: g_bPaused becomes 1 and g_bActive 0,
// with the paused title. Paused: g_bPaused becomes 0 and g_bActive 1, with the restarted title.
// Inside the monitor g_bActive stays 0 and neither title nor check mark changes; monitor_toggle
// shows the pause on leaving.
void pause_toggle() {
    g_bPaused = !g_bPaused;
    g_bActive = (!g_bActive && !g_bDebug && !g_bPaused) ? 1 : 0;
    if (g_bActive) {
        window_set_title(kRestartedTitle);
        window_check(cmd::Pause, false);
    } else if (!g_bDebug) {
        window_set_title(kPausedTitle);
        window_check(cmd::Pause, true);
    }
}

// Entering stops the machine, since g_bActive needs g_bDebug to be 0. Leaving starts it again only
// when no pause is in force: with g_bPaused at 1, g_bActive stays 0 and the paused title appears.
void monitor_toggle() {
    g_bDebug = !g_bDebug;
    g_bActive = (!g_bActive && !g_bDebug && !g_bPaused) ? 1 : 0;
    if (g_bDebug) {
        window_set_title(kMonitorTitle);
        debug(1);
    } else {
        debugger_clear_stop();  // the reason belongs to the stop being left
        window_invalidate(true);
        window_set_title(g_bActive ? kRestartedTitle : kPausedTitle);
        // A pause chosen inside the monitor shows its check mark now that it holds.
        window_check(cmd::Pause, g_bPaused != 0);
    }
    window_check(cmd::Monitor, g_bDebug != 0);
}

void switch_display_path() {
    // Taken before the switch and given back after it, so the window keeps its place and size
    // whichever path takes over.
    const WinRect r = window_outer_rect();
    // The flag flips first, then the branch acts on the new value. When the surfaces are asked
    // for, a nonzero InitSurfaces puts the flag back to 1, so the plain path stays in use and the
    // check mark below shows what really holds.
    g_bUseGDI = !g_bUseGDI;
    if (g_bUseGDI)
        ReleaseAllObjects();
    else
        g_bUseGDI = InitSurfaces() != 0 ? 1 : 0;
    window_move(r);
    window_check(cmd::PlainDisplay, g_bUseGDI != 0);
}

// With the option on and BASIC's program in memory, the user is asked first; true to go on.
bool may_lose_program(std::string_view question) {
    // The option is looked at first, then the memory; when either is false the answer is true
    // without a question. Callers must ask before they change anything, as a false means nothing
    // may happen.
    if (!ask_before_losing || !controls_program_in_memory()) return true;
    return ask_yes_no(question);
}

void cold_restart() {
    if (may_lose_program("A memóriában lévő program a hideg restarttal elvész.\nÚjraindítja?"))
        controls_cold_restart();
}

void set_ram(int id, int setup) {
    if (!may_lose_program("A memóriában lévő program a RAM cseréjével elvész.\nCseréli?")) return;
    // The two sizes act as one choice: both marks are cleared and the chosen one set, so exactly
    // one remains. This comes after the question, so a refusal leaves the marks as they were.
    window_check(cmd::Ram16, false);
    window_check(cmd::Ram64, false);
    window_check(id, true);
    controls_set_ram(setup);
}

void toggle_record_onto_tape() {
    tape_set_record_onto_attached(!tape_record_onto_attached());
    // The mark is read back from the tape code, not assumed from the toggle, so it follows the
    // state that was actually taken.
    window_check(cmd::RecordOntoTape, tape_record_onto_attached());
}

void monitor_scroll(int direction, int count) {
    debug_diff_page(direction, count);
    debug(0);
}

void show_page(int page) {
    set_monitor_page(page);
    debug(1);
}

// The machine runs on from the monitor until the debugger stops it again.
void run_on() {
    // The Monitor command is a toggle, so this must be called only while the monitor is open;
    // outside it the same call would open it. Going through window_command also refreshes the
    // status line and resets the frame clock.
    window_command(cmd::Monitor);
}

// A true result means the debugger needs the machine to run, so the monitor is left; on false the
// monitor stays open and step(1) is called.
void step_over() {
    if (debugger_step_over())
        run_on();
    else
        step(1);
}

// Turns a fault into the text that load_labels shows under its failure line. The line number is
// prepared for every fault but used only by LongLine and BadLine.
std::string label_problem_words(const LabelProblem& p) {
    const std::string line = std::to_string(p.line) + ". sor: ";
    switch (p.fault) {
        case LabelFault::NotRegular: return "nem közönséges fájl";
        case LabelFault::TooLarge:
            // Shifting right by 20 divides by 1048576 and turns bytes into whole megabytes; a
            // limit of 2097152 bytes would read as 2.
            return "nagyobb " + std::to_string(kLabelFileMostBytes >> 20) +
                   " MB-nál: nem címkefájl";
        case LabelFault::Unreadable: return "a fájl nem olvasható";
        case LabelFault::NotText: return "nem szöveges fájl";
        case LabelFault::LongLine:
            return line + "több mint " + std::to_string(kLabelLineMostLength) +
                   " karakter: " + p.quoted;
        case LabelFault::BadLine: return line + "nem címke: " + p.quoted;
        case LabelFault::TooMany: return "több mint " + std::to_string(kLabelsMost) + " címke";
        case LabelFault::Empty: return "nincs benne címke";
    }
    // Reached only by a value outside the listed faults; it gives an empty text.
    return {};
}

void load_labels() {
    const std::string name = ui_select_file(FileKind::LabelLoad);
    if (name.empty()) return;
    LabelProblem problem;
    // A failed load shows its reason. After a good one the monitor is drawn again if it is open,
    // so the new labels appear without a further key.
    if (!symbols_load_file(name, problem))
        show_error("A címkefájl betöltése sikertelen:\n" + label_problem_words(problem));
    else if (g_bDebug)
        debug(0);
}

void show_breakpoints() {
    breakpoints_dialog();
    // The dialog may have changed the marks that the monitor shows, so an open monitor is drawn
    // again, even when the dialog was just closed.
    if (g_bDebug) debug(0);
}

// Declared early because the key table below names it, while its body needs show_going_back, which
// comes later.
void monitor_step_back();

// F6: the next place after the top line where the bytes or the text stand.
void monitor_find_next() {
    // Static, so the text of the last search is still there at the next F6 and ask_find_text can
    // start from it.
    static std::string query;
    if (!ask_find_text(query) || query.empty()) return;
    std::string why;
    switch (monitor_find(query, why)) {
        // A hit needs no message here; only the two failures open a box.
        case FindResult::Found: break;
        case FindResult::NotFound: show_error("Nincs találat: " + query); break;
        case FindResult::BadQuery:
            show_error("Hibás keresés: " + query +
                       "\nBájtok hexadecimálisan (CD 75 03) vagy \"SZÖVEG\", 1-256 bájt.");
            break;
    }
}

// The monitor's keys while it is shown; outside it F1 and F2 keep their own meaning.
struct MonitorKey {
    unsigned vk;
    // A plain function pointer: the lambdas in the table capture nothing, so they convert to it
    // and the table can be constexpr.
    void (*action)();
};
// The size must match the number of entries. More entries than 16 do not compile, but fewer would
// leave rows with key 0 and a null action, which monitor_key would call if it were given key 0.
constexpr std::array<MonitorKey, 16> kMonitorKeys = {{
    {vk::Return,
     [] {
         debugger_step();
         step(1);
     }},
    {vk::Back, monitor_step_back},
    {vk::Prior, [] { monitor_scroll(-1, 0); }},
    {vk::Next, [] { monitor_scroll(+1, 0); }},
    {vk::Up, [] { monitor_scroll(-1, 1); }},
    {vk::Down, [] { monitor_scroll(+1, 1); }},
    {vk::F1, [] { show_page(0); }},
    {vk::F2, [] { show_page(1); }},
    {vk::F9,
     [] {
         // F9, like F4 below, works on monitor_addr, so it acts on the place the monitor stands
         // at.
         debugger_toggle_breakpoint(monitor_addr);
         debug(0);
     }},
    {vk::F10, step_over},
    {vk::F8,
     [] {
         debugger_step_out();
         // The debugger is told its goal first and the machine is let go after it; in the opposite
         // order the machine would start without the new stopping place. F4 keeps the same order.
         run_on();
     }},
    {vk::F4,
     [] {
         debugger_run_to(monitor_addr);
         run_on();
     }},
    {vk::F3, monitor_show_state},
    {vk::F5, monitor_show_profile},
    {vk::F6, monitor_find_next},
    {vk::F7, monitor_show_writer},
}};

// True tells reserved_key that the key is used up and its menu command must not run. Pause, Escape
// and F11 are not in the table, so they give false and keep their menu meaning inside the monitor.
bool monitor_key(unsigned vk) {
    for (const MonitorKey& k : kMonitorKeys) {
        if (k.vk != vk) continue;
        k.action();
        return true;
    }
    return false;
}

void toggle_timer() {
    g_Timer = !g_Timer;
    window_check(cmd::Timer, g_Timer != 0);
    sound_reset();
}

// Runs without a question about the program in memory, unlike cold_restart.
void restart() {
    z80_reset();
    sound_reset();
}

void wind_to_recording(int index) {
    // The name is looked up only after the winding succeeded, so an index that tape_wind_to
    // refuses never reaches the list of recordings.
    if (tape_wind_to(static_cast<size_t>(index)))
        status_note("Csévélve: \"" + tape_contents()[static_cast<size_t>(index)].name + "\"");
}

void toggle_fast_load() {
    fast_load_set_enabled(!fast_load_enabled());
    window_check(cmd::FastLoad, fast_load_enabled());
}

void toggle_sound() {
    controls_set_sound(!g_bSound);
    // g_bSound is read again after the call, so the mark shows the state that controls_set_sound
    // left.
    window_check(cmd::Sound, g_bSound != 0);
}

void create_wav() {
    if (const std::string name = ui_select_file(FileKind::WavSave); !name.empty()) {
        tape_create_wav(name, kWavRate);
        // tape_create_wav's outcome is read from the tape's state: if it is recording now, the
        // file was made, otherwise the failure text is noted.
        note_save(tape_status().recording, name);
    }
}

void close_wav() {
    controls_close_wav();
    // The mark follows machine.loading as it stands after the closing, so it is not simply
    // cleared.
    window_check(cmd::PlayRecord, machine.loading != 0);
}

void play_record() {
    window_check(cmd::PlayRecord, controls_play_record());
}

void toggle_columns() {
    machine.single_dotclk = !machine.single_dotclk;
    window_check(cmd::Columns32, machine.single_dotclk != 0);
    ResizeWindow();
    window_invalidate(false);
}

void toggle_keys_by_position() {
    // The new mode is worked out once, before the change, and serves both the setting and the
    // check mark. Any mode other than Position leads to Position.
    const bool by_position = keys_mode() != KeyMode::Position;
    keys_set_mode(by_position ? KeyMode::Position : KeyMode::Character);
    window_check(cmd::KeysByPosition, by_position);
}

void toggle_run_in_background() {
    background_option = !background_option;
    window_check(cmd::RunInBackground, background_option);
    // Applies the option immediately: with the activation state unchanged, app_activated works out
    // g_bActive again.
    app_activated(app_active);
}

void toggle_ask_before_losing() {
    ask_before_losing = !ask_before_losing;
    window_check(cmd::AskBeforeLosing, ask_before_losing);
}

void toggle_integer_scale() {
    display_set_integer_scale(!display_integer_scale());
    window_check(cmd::IntegerScale, display_integer_scale());
    window_invalidate(true);
}

void toggle_status_line() {
    window_show_status_line(!window_status_line_shown());
    window_check(cmd::StatusLine, window_status_line_shown());
}

// How a going back came out, in the title; as it went, the title the state had.
void show_going_back(HistoryOutcome outcome, const char* done_title) {
    switch (outcome) {
        case HistoryOutcome::Done:
            // A null title leaves the window's title alone; back_a_second passes null, the
            // monitor's step passes its own title, which also replaces a message left by an
            // earlier failed step.
            if (done_title) window_set_title(done_title);
            break;
        case HistoryOutcome::Partly:
            window_set_title("Zilvart - (A legkorábbi megőrzött állapot)");
            break;
        case HistoryOutcome::Nothing: window_set_title("Zilvart - (Nincs korábbi állapot)"); break;
        case HistoryOutcome::Failed:
            window_set_title("Zilvart - (A múlt nem játszható vissza)");
            break;
    }
}

void back_a_second() {
    show_going_back(history_back_seconds(1), nullptr);
    // The picture is handed over at once, so the earlier state is seen even when no new frame is
    // being run, as during a pause.
    host_present_frame(machine.screenptr.data());
}

void monitor_step_back() {
    show_going_back(history_back_instruction(), kMonitorTitle);
    step(1);
}

using K = MenuKind;
// The hinted flag is false for a key that works without being named in the item's text, as with
// the timer's ALT+F3.
constexpr MenuKey accelerator(unsigned vk, bool alt, bool hinted = true) {
    return {KeyRole::Accelerator, vk, alt, hinted};
}
// Keys that reserved_key handles. Alt is fixed at false, which is also how reserved_key looks them
// up.
constexpr MenuKey reserved(unsigned vk) {
    return {KeyRole::Reserved, vk, false, true};
}
constexpr MenuEntry popup(std::string_view label) {
    return {.kind = K::Popup, .label = label};
}
// Closes the nearest open popup. The table is flat and its nesting lies only in the order of the
// entries, so every popup needs its own kEnd; a forgotten one would put the following menus inside
// it.
constexpr MenuEntry kEnd{.kind = K::End};
constexpr MenuEntry kSeparator{.kind = K::Separator};

// clang-format off
constexpr MenuEntry kMenu[] = {
    popup("&File"),
        {.id = cmd::LoadBin, .label = "&ROM/BIN betöltése", .run = [] { open_chosen(FileKind::BinLoad); }},
        {.id = cmd::SaveBin, .label = "&ROM/BIN kimentése", .keeps_past = true, .run = save_range},
        kSeparator,
        popup("&Karakterkészlet"),
            {.id = cmd::LoadCharset, .label = "&Saját betöltése ...",
             .run = [] { open_chosen(FileKind::CharsetLoad); }},
            {.id = cmd::RestoreCharset, .label = "&Eredeti visszaállítása", .run = video_reset},
        kEnd,
        popup("&Pillanatfelvétel"),
            {.id = cmd::SaveSnapshot, .label = "ZVS mentése", .keeps_past = true,
             .run = [] { ui_save_pss(memory_get_ram()); }},
            {.id = cmd::LoadSnapshot, .label = "ZVS betöltése", .run = [] { ui_load_pss(memory_get_ram()); }},
        kEnd,
        {.id = cmd::SavePicture, .label = "&Kép mentése", .key = reserved(vk::F2), .keeps_past = true,
         .run = save_picture},
        {.id = cmd::SavePictureAs, .label = "Kép& mentése másként...", .keeps_past = true,
         .run = save_picture_as},
        {.id = cmd::PicturesFolder, .label = "Képek &mappája...", .keeps_past = true,
         .run = choose_pictures_folder},
        popup("&Felvétel"),
            {.id = cmd::RecordVideo, .label = "&Videó felvétele...", .checkable = true, .keeps_past = true,
             .run = record_video_toggle},
            {.id = cmd::RecordSound, .label = "&Hang felvétele...", .checkable = true, .keeps_past = true,
             .run = record_sound_toggle},
            {.id = cmd::RecordReplay, .label = "Visszajátszás f&elvétele...", .checkable = true,
             .keeps_past = true, .run = record_replay_toggle},
            {.id = cmd::PlayReplay, .label = "Visszajátszás &lejátszása...", .keeps_past = true,
             .run = play_replay},
        kEnd,
        kSeparator,
        popup("&Legutóbbi fájlok"),  // the window names the items after the files
            {.id = cmd::Recent + 0, .run = [] { open_recent(0); }},
            {.id = cmd::Recent + 1, .run = [] { open_recent(1); }},
            {.id = cmd::Recent + 2, .run = [] { open_recent(2); }},
            {.id = cmd::Recent + 3, .run = [] { open_recent(3); }},
            {.id = cmd::Recent + 4, .run = [] { open_recent(4); }},
        kEnd,
        kSeparator,
        {.id = cmd::Exit, .label = "E&xit", .keeps_past = true, .run = window_post_close},
    kEnd,
    popup("&Gép"),
        {.id = cmd::Pause, .label = "&Szünet", .key = reserved(vk::Pause), .checkable = true, .keeps_past = true,
         .setting = {"machine/pause"}, .run = pause_toggle},
        {.id = cmd::Reset, .label = "&Reset", .key = reserved(vk::F1), .run = controls_reset},
        {.id = cmd::Restart, .label = "R&estart", .key = accelerator(vk::F1, true), .run = restart},
        {.id = cmd::ColdRestart, .label = "&Hideg Restart", .run = cold_restart},
        kSeparator,
        {.id = cmd::Monitor, .label = "&Monitor", .key = reserved(vk::Escape), .checkable = true, .keeps_past = true,
         .setting = {"machine/monitor", true}, .run = monitor_toggle},
        {.id = cmd::StepBack, .label = "&Vissza 1 másodpercet", .key = accelerator(vk::Back, true),
         .keeps_past = true, .run = back_a_second},
        {.id = cmd::Breakpoints, .label = "&Töréspontok...", .run = show_breakpoints},
        {.id = cmd::LoadLabels, .label = "&Címkefájl betöltése...", .run = load_labels},
        {.id = cmd::GdbServer, .label = "&Hibakereső szerver", .checkable = true, .keeps_past = true,
         .run = gdb_server_toggle},
        kSeparator,
        popup("Memória"),
            {.id = cmd::Ram16, .label = "&16 kb RAM", .checkable = true,
             .setting = {"machine/ram16", false, cmd::Ram64}, .run = [] { set_ram(cmd::Ram16, kRamSetup16K); }},
            {.id = cmd::Ram64, .label = "&64 kb RAM", .checkable = true, .checked = true,
             .run = [] { set_ram(cmd::Ram64, kRamSetup64K); }},
        kEnd,
    kEnd,
    popup("&Magnó"),
        {.id = cmd::AttachZtp, .label = "&ZTP csatolása", .key = accelerator('D', true),
         .run = [] { open_chosen(FileKind::TapeAttach); }},
        {.id = cmd::DetachZtp, .label = "Z&TP lezárása", .run = tape_detach_ztp},
        kSeparator,
        {.id = cmd::AttachWav, .label = "WAV &csatolása", .key = accelerator('C', true),
         .run = [] { open_chosen(FileKind::WavAttach); }},
        {.id = cmd::CreateWav, .label = "&WAV készítés", .run = create_wav},
        {.id = cmd::CloseWav, .label = "WAV l&ezárása", .run = close_wav},
        {.id = cmd::PlayRecord, .label = "&Play/Record", .key = accelerator(vk::F5, false), .checkable = true,
         .run = play_record},
        kSeparator,
        {.id = cmd::Rewind, .label = "&Visszacsévélés", .key = accelerator(vk::Home, false), .run = tape_rewind},
        popup("Fel&vételek a kazettán"),  // the window names the items after the recordings
            {.id = cmd::Recording + 0, .run = [] { wind_to_recording(0); }},
            {.id = cmd::Recording + 1, .run = [] { wind_to_recording(1); }},
            {.id = cmd::Recording + 2, .run = [] { wind_to_recording(2); }},
            {.id = cmd::Recording + 3, .run = [] { wind_to_recording(3); }},
            {.id = cmd::Recording + 4, .run = [] { wind_to_recording(4); }},
            {.id = cmd::Recording + 5, .run = [] { wind_to_recording(5); }},
            {.id = cmd::Recording + 6, .run = [] { wind_to_recording(6); }},
            {.id = cmd::Recording + 7, .run = [] { wind_to_recording(7); }},
            {.id = cmd::Recording + 8, .run = [] { wind_to_recording(8); }},
            {.id = cmd::Recording + 9, .run = [] { wind_to_recording(9); }},
            {.id = cmd::Recording + 10, .run = [] { wind_to_recording(10); }},
            {.id = cmd::Recording + 11, .run = [] { wind_to_recording(11); }},
        kEnd,
        kSeparator,
        {.id = cmd::RecordOntoTape, .label = "&Felvétel a csatolt ZTP-re", .checkable = true, .keeps_past = true,
         .run = toggle_record_onto_tape},
    kEnd,
    popup("&Opciók"),
        // The text names no key, but ALT+F3 runs it.
        {.id = cmd::Timer, .label = "&50 Hz timer", .key = accelerator(vk::F3, true, false), .checkable = true,
         .checked = true, .keeps_past = true, .setting = {"options/timer"}, .run = toggle_timer},
        {.id = cmd::Sound, .label = "&Hang", .checkable = true, .checked = true, .keeps_past = true,
         .setting = {"options/sound"}, .run = toggle_sound},
        {.id = cmd::FastLoad, .label = "&Gyors betöltés", .checkable = true, .checked = true, .keeps_past = true,
         .setting = {"options/fast_load"}, .run = toggle_fast_load},
        {.id = cmd::PlainDisplay, .label = "&DDraw ki", .checkable = true, .keeps_past = true,
         .setting = {"options/plain_display"}, .run = switch_display_path},
        {.id = cmd::Columns32, .label = "&32 oszlopos mód", .checkable = true,
         .setting = {"options/columns32"}, .run = toggle_columns},
        {.id = cmd::KeysByPosition, .label = "&Billentyűk helyük szerint", .checkable = true, .keeps_past = true,
         .setting = {"options/keys_by_position"}, .run = toggle_keys_by_position},
        {.id = cmd::RunInBackground, .label = "&Futás a háttérben", .checkable = true, .keeps_past = true,
         .setting = {"options/run_in_background"}, .run = toggle_run_in_background},
        {.id = cmd::AskBeforeLosing, .label = "&Kérdés, mielőtt a program elveszne", .checkable = true,
         .keeps_past = true, .setting = {"options/ask_before_losing"}, .run = toggle_ask_before_losing},
        kSeparator,
        {.id = cmd::FullScreen, .label = "&Teljes képernyő", .key = reserved(vk::F11), .checkable = true,
         .keeps_past = true, .setting = {"options/full_screen", true},
         .run = [] { window_set_full_screen(!window_full_screen()); }},
        {.id = cmd::IntegerScale, .label = "&Egész számú nagyítás", .checkable = true, .keeps_past = true,
         .setting = {"options/integer_scale"}, .run = toggle_integer_scale},
        {.id = cmd::StatusLine, .label = "&Állapotsor", .checkable = true, .keeps_past = true,
         .setting = {"options/status_line"}, .run = toggle_status_line},
    kEnd,
    popup("&Segítség"),
        {.id = cmd::Keyboard, .label = "&Tasztatúra", .keeps_past = true, .run = ui_show_keyboard},
        {.id = cmd::About, .label = "&A programról", .keeps_past = true, .run = ui_about_dialog},
    kEnd,
};
// clang-format on

}  // namespace

// The whole 64 KB as text, 0000 to FFFF, which read_range turns into 65536 bytes. Eight characters
// are enough for four digits and the closing zero.
RangeFields default_range() {
    char start_text[8], end_text[8];
    std::snprintf(start_text, sizeof start_text, "%04X", 0u);
    std::snprintf(end_text, sizeof end_text, "%04X", 0xFFFFu);
    return {start_text, end_text};
}

bool load_bin_in_range(const std::string& name, const RangeFields& range) {
    uint16_t start = 0;
    uint32_t count = 0;
    // Fields that do not parse end it here, before memory is touched and without a reset. Both
    // ways of failing show their box in this function, which is why open_as shows none for this
    // kind.
    if (!read_range(range, start, count, kFileLoadFailed)) return false;
    const bool loaded = memory_load_bin_from_file(name, start, count) != 0;
    if (!loaded) show_error(kFileLoadFailed);
    // Changed ROM code takes effect from a reset, whether or not the load worked.
    if (start <= 0x3FFF) z80_reset();
    return loaded;
}

bool parse_range_field(const std::string& text, uint16_t& value) {
    unsigned v = 0;
    // Reads at most four hexadecimal digits, so FFFF is the largest value they can give and it
    // fits in 16 bits: "1F00" gives 7936. A text that starts with no such digit gives false and
    // leaves the value untouched.
    if (std::sscanf(text.c_str(), "%4X", &v) != 1) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

void command(int id) {
    // An unknown id, or an entry without a function such as a popup, does nothing; failed saves
    // are still reported after it.
    if (const MenuEntry* e = menu_item(id); e && e->run) e->run();
    report_failed_saves();
}

void report_failed_saves() {
    // One box for each failure, so several failed saves in one command are told one after the
    // other.
    for (const SaveFailure& f : save_failures_take()) show_error(save_failure_text(f));
}

// The full way to run a command: command itself does not touch the history, the status line or the
// frame clock, so callers that need those must come here.
void window_command(int id) {
    command(id);
    // An entry without keeps_past, or an id not in the table, marks the history after it ran. A
    // new command that changes the machine from outside should therefore leave keeps_past unset.
    if (const MenuEntry* e = menu_item(id); !e || !e->keeps_past) history_mark();
    window_refresh_status();
    if (id != cmd::Exit) frame_clock_reset();
}

// "1  NAME  4900, 162 bájt, 1,4 mp" for each recording of the tape; a wrong sum is said.
void show_tape_contents() {
    std::vector<std::string> labels;
    for (const TapeEntry& e : tape_contents()) {
        char text[96];
        // Whole tenths, cut and not rounded, so the decimal comma can be printed from integers:
        // 1.45 s gives 14, then 14 / 10 and 14 % 10 give "1,4".
        const auto tenths = static_cast<long>(e.seconds * 10);
        // The buffer's size bounds the text: a very long name is cut at 95 characters and the end
        // of the line is lost with it.
        std::snprintf(text, sizeof text, "\"%s\"  %04X, %u bájt, %ld,%ld mp%s", e.name.c_str(),
                      e.start, e.length, tenths / 10, tenths % 10,
                      e.sum_ok ? "" : ", hibás ellenőrző összeg");
        labels.emplace_back(text);
    }
    // The labels must stay in the order of tape_contents, because a chosen item passes its place
    // to wind_to_recording as the index.
    window_set_items(cmd::Recording, cmd::kRecordingCount, labels);
}

void show_recent_files() {
    // The name comes first and its folder after it: /tapes/old/game.ztp becomes "game.ztp
    // (/tapes/old)". The order must stay that of settings_recent, which open_recent indexes.
    std::vector<std::string> labels;
    for (const RecentFile& f : settings_recent()) {
        const std::filesystem::path p(f.path);
        labels.push_back(p.filename().string() + "  (" + p.parent_path().string() + ")");
    }
    window_set_recent(labels);
}

bool translate_accelerator(unsigned vk, bool alt, bool ctrl, bool shift) {
    // No accelerator in the table uses Ctrl or Shift, so such a combination is refused here and
    // left to the caller, even if the key itself is listed.
    if (ctrl || shift) return false;
    const MenuEntry* e = menu_item_for_key(KeyRole::Accelerator, vk, alt);
    if (!e) return false;
    window_command(e->id);
    // True says that the key was a command and has been used.
    return true;
}

std::span<const MenuEntry> menu_table() {
    // The span points at a constant with static storage, so it stays valid for the whole run.
    return kMenu;
}

void reserved_key(unsigned vk) {
    // The monitor's meaning wins: F1 shows a page there instead of resetting the machine.
    if (g_bDebug && monitor_key(vk)) return;
    switch (vk) {
        // Pause and Escape are their commands whole, the frame clock's restart included.
        case vk::Pause: window_command(cmd::Pause); break;
        case vk::Escape: window_command(cmd::Monitor); break;
        // The other keys the window keeps for a menu command (F1, F2, F11); in the
        // monitor F1 and F2 are its own.
        default:
            if (const MenuEntry* e = menu_item_for_key(KeyRole::Reserved, vk, false)) {
                // Called directly, since every reserved entry in the table has a function. Only
                // the status line is refreshed afterwards; the frame clock is not restarted here
                // as it is for Pause and Escape.
                e->run();
                window_refresh_status();
            }
            break;
    }
}

void commands_startup() {
    // Both menu options start switched off, which matches their entries in the table: neither is
    // marked as checked.
    background_run = background_option = stopped_in_background = ask_before_losing = false;
    menu_loop = false;
    wheel_rest = 0;
}

void app_activated(bool active) {
    app_active = active;
    const bool runs_behind = background_run || background_option;
    // The machine runs when it is in front or allowed to run behind, and neither a pause nor the
    // monitor holds it.
    g_bActive = ((active || runs_behind) && !g_bPaused && !g_bDebug) ? 1 : 0;
    // True only when being in the background is the sole reason for standing still. A paused
    // machine or an open monitor keeps its own title when the window loses the front.
    const bool stopped = !active && !runs_behind && !g_bPaused && !g_bDebug;
    // The second condition keeps a repeated call from saving the background title as the title of
    // before. The old title must be read before the new one is set.
    if (stopped && !stopped_in_background) {
        stopped_in_background = true;
        title_before_background = window_title();
        window_set_title(kBackgroundTitle);
    } else if (stopped_in_background && g_bActive) {
        // The machine goes on where it stood: nothing was restarted.
        stopped_in_background = false;
        window_set_title(title_before_background);
    }
    window_refresh_status();
}

// Meant to be called in pairs, on and then off. The off call stops the machine again if the window
// is still behind and the user's option is not set.
void run_in_background(bool on) {
    background_run = on;
    app_activated(app_active);
}

bool may_quit() {
    return may_lose_program("A memóriában lévő program a kilépéssel elvész.\nKilép?");
}

void mouse_wheel(int delta) {
    if (!g_bDebug) {
        // Drops the rest, so that a part of a line turned before the monitor opened does not move
        // its view later.
        wheel_rest = 0;
        return;
    }
    // A count of 0 would page: a step short of a line waits for the next one.
    wheel_rest += delta;
    // Division cuts toward zero and the rest keeps its sign, so both directions behave alike. Two
    // steps of 3 give 0 lines with a rest of 3, then 6 / 4 = 1 line with a rest of 2.
    const int lines = wheel_rest / kWheelPerLine;
    wheel_rest -= lines * kWheelPerLine;
    // A positive distance scrolls back and a negative one forward: 120 gives 30 lines with
    // direction -1, and -120 gives 30 lines with +1. The count passed on is always positive.
    if (lines != 0) monitor_scroll(lines < 0 ? +1 : -1, lines < 0 ? -lines : lines);
}

void menu_loop_entered() {
    menu_loop = true;
    // Renewed each time the menu opens, so the recordings listed are those of the tape as it is
    // now.
    show_tape_contents();
    sound_pause();
}

// The counterpart of menu_loop_entered and must follow it, since the sound paused there is resumed
// only here. The sound is resumed first and then reset.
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

// Into the machine's RAM, as every snapshot load.
int ui_load_pss(uint8_t*) {
    // The pointer is not used. Cancelling and failing also return 1, so the result says nothing
    // about success; open_as has told the user already.
    open_chosen(FileKind::SnapshotLoad);
    return 1;
}

// From the machine, as every snapshot save.
int ui_save_pss(uint8_t*) {
    // An empty name saves nothing and notes nothing. As with loading, the result is 1 in every
    // case and the outcome is told on the status line.
    if (const std::string name = ui_select_file(FileKind::SnapshotSave); !name.empty())
        note_save(snapshot_save(name, machine) != 0, name);
    return 1;
}

void ui_about_dialog() {
    about_dialog();
}
void ui_show_keyboard() {
    keyboard_dialog();
}
