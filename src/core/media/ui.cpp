// File selection by file kind. Each kind fixes the dialog (open or save), its
// title, its filters and, for a save, the extension given to a file name without one.
#include "ui.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace {

struct KindRow {
    FileKind kind;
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
constexpr std::string_view kLabelFilters =
    "Címkefájlok (*.sym;*.lbl;*.txt)|*.sym;*.lbl;*.txt\nAll Files (*.*)|*.*";

constexpr std::string_view kVideoFilters =
    "MP4 videó (*.mp4)|*.mp4\nWebM videó (*.webm)|*.webm\nMatroska videó (*.mkv)|*.mkv";
constexpr std::string_view kReplayFilters =
    "Zilvart visszajátszás (*.zrp)|*.zrp\nAll Files (*.*)|*.*";
constexpr std::string_view kPictureFilters = "PNG kép (*.png)|*.png\nBMP kép (*.bmp)|*.bmp";

constexpr std::array<KindRow, 15> kFileKinds = {{
    {FileKind::WavSave, true, false, "Mentés WAV formátumban", kWavFilters, ".wav"},
    {FileKind::WavAttach, false, false, "WAV kazettaállomány csatolása", kWavFilters, ""},
    {FileKind::SnapshotSave, true, false, "ZVS file mentés", kSnapshotFilters, ".zvs"},
    {FileKind::SnapshotLoad, false, false, "ZVS file beolvasás", kSnapshotFilters, ""},
    {FileKind::BinLoad, false, true, "ROM/BIN betöltése...", kBinFilters, ""},
    {FileKind::CharsetLoad, false, false, "Karakterkészlet betöltése...", kCharsetFilters, ""},
    {FileKind::BinSave, true, true, "ROM/BIN kimentése...", kBinFilters, ".bin"},
    {FileKind::TapeAttach, false, false, "ZTP kazettaállomány csatolása...", kTapeFilters, ""},
    {FileKind::TapeSave, true, false, "ZTP kazettaállomány mentése...", kTapeFilters, ".ztp"},
    {FileKind::LabelLoad, false, false, "Címkefájl betöltése...", kLabelFilters, ""},
    {FileKind::VideoSave, true, false, "Videó felvétele", kVideoFilters, ".mp4"},
    {FileKind::SoundSave, true, false, "Hang felvétele WAV fájlba", kWavFilters, ".wav"},
    {FileKind::ReplaySave, true, false, "Visszajátszás felvétele", kReplayFilters, ".zrp"},
    {FileKind::ReplayLoad, false, false, "Visszajátszás lejátszása", kReplayFilters, ""},
    {FileKind::PictureSave, true, false, "Kép mentése másként", kPictureFilters, ".png"},
}};

const KindRow* find_kind(FileKind kind) {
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

FileKind ui_folder_kind(FileKind kind) {
    switch (kind) {
        case FileKind::SnapshotSave: return FileKind::SnapshotLoad;
        case FileKind::TapeSave: return FileKind::TapeAttach;
        case FileKind::WavSave: return FileKind::WavAttach;
        case FileKind::BinSave: return FileKind::BinLoad;
        case FileKind::ReplaySave: return FileKind::ReplayLoad;
        default: return kind;
    }
}

std::string ui_select_file(FileKind kind, RangeFields* range) {
    const KindRow* k = find_kind(kind);
    if (!k) return {};
    std::string name =
        host_choose_file(k->kind, k->save, k->title, k->filters, k->range ? range : nullptr);
    if (k->save && needs_extension(name)) name += k->extension;
    return name;
}

std::string get_ui_prompt_for_filename() {
    return ui_select_file(FileKind::TapeSave);
}

std::string_view ui_file_title(FileKind kind) {
    const KindRow* k = find_kind(kind);
    return k ? k->title : std::string_view{};
}
