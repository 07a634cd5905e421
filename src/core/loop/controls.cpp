/*
 * Carries out the user's actions through the processor, memory, tape, sound and video modules, and
 * marks the history after those that change the machine. To open a file, controls_open_kind finds
 * its kind, open_by_kind checks that it can be read and hands it to the matching module, and
 * controls_open marks the history only on success.
 */
#include "controls.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "cpu.h"
#include "file_io.h"
#include "frame.h"
#include "history.h"
#include "memory.h"
#include "replay.h"
#include "rom_symbols.h"
#include "snapshot.h"
#include "sound.h"
#include "tape.h"
#include "typing.h"
#include "video.h"

namespace {

struct Extension {
    std::string_view extension;
    OpenKind kind;
};
constexpr std::array<Extension, 6> kExtensions = {{
    {".ztp", OpenKind::TapeImage},
    {".wav", OpenKind::WavTape},
    {".zvs", OpenKind::Snapshot},
    {".bin", OpenKind::MemoryImage},
    {".rom", OpenKind::MemoryImage},
    {".zrp", OpenKind::Replay},
}};

bool has_a_byte(const std::string& path) {
    const File f = open_file(path, "rb");
    // An empty file opens well but gives EOF at once, so it counts as having no byte.
    return f && std::fgetc(f.get()) != EOF;
}

}  // namespace

void controls_reset() {
    z80_raise_nmi();
    history_mark();
}

void controls_cold_restart() {
    typing_stop();
    memory_reset();
    z80_reset();
    sound_reset();
    video_reset();
    history_mark();
}

void controls_set_ram(int setup) {
    // The setup is chosen before the resets, so that they start the machine with the new RAM.
    memory_set_active_setup(setup);
    memory_reset();
    z80_reset();
    history_mark();
}

bool controls_program_in_memory() {
    // The first line's length; 0 is the end mark of an empty program, and cleared RAM.
    return mem_peek(rom_symbol::PROG_START) != 0;
}

bool controls_play_record() {
    // Each press switches the transport over, so `loading` is read afterwards to tell which way it
    // went.
    tape_press_play();
    history_mark();
    return machine.loading != 0;
}

void controls_start_tape() {
    // Pressing while the tape runs would stop it, so a running transport is left alone.
    if (!machine.loading) controls_play_record();
}

void controls_close_wav() {
    tape_close_wav();
    // Back to the first sample, so that no position in the closed tape is left in the processor's
    // state.
    machine.z80_state.wav_next_sample = 0;
    if (machine.loading) tape_press_play();
    history_mark();
}

void controls_set_sound(bool on) {
    g_bSound = on ? 1 : 0;
    if (g_bSound)
        sound_init();
    else
        sound_close();
}

OpenKind controls_open_kind(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative char values, hence the cast. ".ZTP" and ".ztp" then find
    // the same entry; a path without an extension matches none and is Unknown.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Extension& e : kExtensions)
        if (e.extension == ext) return e.kind;
    return OpenKind::Unknown;
}

namespace {

bool open_by_kind(const std::string& path, OpenKind kind) {
    if (kind == OpenKind::Unknown) return false;
    // Both checks come before any module is called, so an unreadable file leaves the machine as it
    // was.
    if (kind == OpenKind::TapeImage ? !has_a_byte(path) : !file_readable(path)) return false;
    switch (kind) {
        case OpenKind::TapeImage: tape_attach_ztp(path); return true;
        case OpenKind::WavTape: return tape_open_wav(path);
        case OpenKind::Snapshot: return snapshot_load(path, machine) != 0;
        case OpenKind::MemoryImage: return true;
        case OpenKind::Replay: {
            std::string why;
            return replay_play_start(path, why);
        }
        case OpenKind::Unknown: break;
    }
    return false;
}

}  // namespace

bool controls_open(const std::string& path, OpenKind kind) {
    if (!open_by_kind(path, kind)) return false;
    // A memory image changes the machine only once its range is known.
    if (kind != OpenKind::MemoryImage) history_mark();
    return true;
}

bool controls_open_and_run(const std::string& path, OpenKind kind) {
    if (!controls_open(path, kind)) return false;
    // Typing starts only once the tape image is attached, since the typed LOAD reads from it.
    if (kind == OpenKind::TapeImage) typing_begin_autoload();
    return true;
}
