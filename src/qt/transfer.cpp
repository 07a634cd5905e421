#include "transfer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <utility>

#include "commands.h"
#include "controls.h"
#include "dialogs.h"
#include "frame.h"
#include "history.h"
#include "keymap.h"
#include "replay.h"
#include "typing.h"
#include "ui.h"

namespace {

constexpr const char* kUnknownType = "Ismeretlen file típus.";

bool refuse(const char* text) {
    show_error(text);
    return false;
}

// False when the dialog was cancelled.
bool open_memory_image(const std::string& path) {
    RangeFields range = default_range();
    if (!ask_range_fields(ui_file_title(FileKind::BinLoad), range)) return false;
    load_bin_in_range(path, range);
    return true;
}

// Every kind is checked for a readable file first, so that a bad drop changes
// nothing: no tape is swapped, no load command typed, no processor reset. True when
// the machine may have changed.
bool open_dropped(const std::string& path) {
    if (path.empty()) return refuse(kFileLoadFailed);
    const OpenKind kind = controls_open_kind(path);
    if (kind == OpenKind::Unknown) return refuse(kUnknownType);
    if (!controls_open_and_run(path, kind)) {
        if (kind != OpenKind::Replay) return refuse(kFileLoadFailed);
        show_error(std::string(kFileLoadFailed) + "\n" + replay_play_problem());
        return false;
    }
    if (kind == OpenKind::MemoryImage) return open_memory_image(path);
    return true;
}

struct Drops {
    bool running = false;  // the machine runs for the files dropped last
    std::vector<std::string> waiting;
};
Drops drops;

void open_drop(const std::vector<std::string>& paths) {
    bool changed = false;
    for (const std::string& path : paths) changed = open_dropped(path) || changed;
    // As after a menu command: the past is never replayed across what the files changed.
    if (changed) history_mark();
    frame_clock_reset();
    drops.running = true;
    run_in_background(true);
}

// Text from other programs may end its lines with CR LF: that is one line end.
std::string one_line_end_each(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

}  // namespace

void paste_clipboard() {
    // The user's Shift is still down; held, it would shift every typed character.
    keys_release_code(vk::Shift);
    const std::string text = one_line_end_each(QGuiApplication::clipboard()->text().toStdString());
    std::string error;
    if (!typing_begin(text, &error)) {
        show_error(error);
        frame_clock_reset();
    }
}

void report_typing_failure() {
    const std::string why = typing_take_failure();
    if (why.empty()) return;
    show_error(why);
    frame_clock_reset();
}

void drop_files(const std::vector<std::string>& paths) {
    if (drops.running && typing_busy())
        drops.waiting = paths;
    else
        open_drop(paths);
}

void drops_frame() {
    if (!drops.running || typing_busy()) return;
    if (!drops.waiting.empty()) return open_drop(std::exchange(drops.waiting, {}));
    drops.running = false;
    run_in_background(false);
}

void drops_reset() {
    drops = Drops{};
    run_in_background(false);
}
