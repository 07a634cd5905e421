// File selection by numbered file kind. Each kind fixes the dialog (open or save), its
// title, its filters and, for a save, the extension given to a file name without one.
#include "ui.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace {

struct FileKind {
    int kind;
    bool save;
    bool range;  // the dialog carries the memory range fields
    std::string_view title;
    std::string_view filters;  // "Description|pattern" pairs joined by '\n'
    std::string_view extension;
};

constexpr std::string_view kWavFilters = "WAV files (*.wav)|*.wav\nAll (*.*)|*.*";
constexpr std::string_view kSnapshotFilters =
    "Zilvart snapshot files (*.zvs)|*.zvs\nAll Files (*.*)|*.*";
constexpr std::string_view kBinFilters =
    "ROM/BIN files (*.rom;*.bin)|*.rom;*.bin\nAll Files (*.*)|*.*";
// No dot before chr: the pattern also takes any name that ends in chr.
constexpr std::string_view kCharsetFilters =
    "ROM/BIN/CHR files (*.rom;*.bin;*.chr)|*.rom;*.bin;*chr\nAll Files (*.*)|*.*";
constexpr std::string_view kTapeFilters = "Zilvart tape files (*.ztp)|*.ztp\nAll Files (*.*)|*.*";

constexpr std::array<FileKind, 9> kFileKinds = {{
    {2, true, false, "Mentés WAV formátumban", kWavFilters, ".wav"},
    {4, false, false, "WAV kazettaállomány csatolása", kWavFilters, ""},
    {5, true, false, "ZVS file mentés", kSnapshotFilters, ".zvs"},
    {6, false, false, "ZVS file beolvasás", kSnapshotFilters, ""},
    {8, false, true, "ROM/BIN betöltése...", kBinFilters, ""},
    {9, false, false, "Karakterkészlet betöltése...", kCharsetFilters, ""},
    {10, true, true, "ROM/BIN kimentése...", kBinFilters, ".bin"},
    {11, false, false, "ZTP kazettaállomány csatolása...", kTapeFilters, ""},
    {12, true, false, "ZTP kazettaállomány mentése...", kTapeFilters, ".ztp"},
}};

const FileKind* find_kind(int kind) {
    for (const auto& k : kFileKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Only the file's own name counts: a dot in a folder name is no extension. A path
// that ends in a separator names no file and gets nothing.
bool needs_extension(const std::string& name) {
    const std::string file = std::filesystem::path(name).filename().string();
    return !file.empty() && file.find('.') == std::string::npos;
}

}  // namespace

std::string ui_select_file(int kind, RangeFields* range) {
    const FileKind* k = find_kind(kind);
    if (!k) return {};
    std::string name =
        host_choose_file(k->kind, k->save, k->title, k->filters, k->range ? range : nullptr);
    if (k->save && needs_extension(name)) name += k->extension;
    return name;
}

std::string get_ui_prompt_for_filename() {
    return ui_select_file(12);
}

std::string_view ui_file_title(int kind) {
    const FileKind* k = find_kind(kind);
    return k ? k->title : std::string_view{};
}
