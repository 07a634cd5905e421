#include "transfer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include "commands.h"
#include "dialogs.h"
#include "file_io.h"
#include "frame.h"
#include "keymap.h"
#include "memory.h"
#include "snapshot.h"
#include "tape.h"
#include "typing.h"

namespace {

constexpr const char* kErrorCaption = "Hiba!";
constexpr const char* kLoadFailed = "A megadott file betöltése sikertelen.";
constexpr const char* kUnknownType = "Ismeretlen file típus.";
constexpr const char* kRangeTitle = "ROM/BIN betöltése...";

enum class Kind { TapeImage, WavTape, Snapshot, MemoryImage, Unknown };

struct Extension {
    std::string_view extension;
    Kind kind;
};
constexpr std::array<Extension, 5> kExtensions = {{
    {".ztp", Kind::TapeImage},
    {".wav", Kind::WavTape},
    {".zvs", Kind::Snapshot},
    {".bin", Kind::MemoryImage},
    {".rom", Kind::MemoryImage},
}};

void error_box(const char* text) {
    show_message(text, kErrorCaption);
}

Kind kind_of(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Extension& e : kExtensions)
        if (e.extension == ext) return e.kind;
    return Kind::Unknown;
}

// A tape image must hold a byte at least: the load command typed for it would wait
// for a recording that never comes.
bool readable(const std::string& path, bool needs_a_byte) {
    const File f = open_file(path, "rb");
    return f && (!needs_a_byte || std::fgetc(f.get()) != EOF);
}

void open_memory_image(const std::string& path) {
    RangeFields range = default_range();
    if (ask_range_fields(kRangeTitle, range)) load_bin_in_range(path, range);
}

// Every kind is checked for a readable file first, so that a bad drop changes
// nothing: no tape is swapped, no load command typed, no processor reset.
void open_dropped(const std::string& path) {
    if (path.empty()) return error_box(kLoadFailed);
    const Kind kind = kind_of(path);
    if (kind == Kind::Unknown) return error_box(kUnknownType);
    if (!readable(path, kind == Kind::TapeImage)) return error_box(kLoadFailed);
    switch (kind) {
        case Kind::TapeImage:
            tape_attach_ztp(path);
            typing_begin_autoload();
            break;
        case Kind::WavTape: tape_open_wav(path); break;
        case Kind::Snapshot:
            if (!snapshot_load(path, memory_get_ram())) error_box(kLoadFailed);
            break;
        case Kind::MemoryImage: open_memory_image(path); break;
        case Kind::Unknown: break;
    }
}

struct Drops {
    bool running = false;  // the machine runs for the files dropped last
    std::vector<std::string> waiting;
};
Drops drops;

void open_drop(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) open_dropped(path);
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
        error_box(error.c_str());
        frame_clock_reset();
    }
}

void report_typing_failure() {
    const std::string why = typing_take_failure();
    if (why.empty()) return;
    error_box(why.c_str());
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
