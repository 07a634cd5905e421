// The readers of outside data, each driven by one fuzz input on a freshly started
// machine. The fuzz targets call one each; the regression test replays saved inputs
// through the same functions, so a fixed finding stays fixed.
//
// Readers that take a path get the input through one scratch file per process. Inputs
// that need more than a file (a start address, registers) begin with a small header
// read by Input, which gives zeros past the end so that every input is valid.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cpu.h"
#include "debugger.h"
#include "dis.h"
#include "frame.h"
#include "gdb_remote.h"
#include "headless.h"
#include "machine.h"
#include "memory.h"
#include "monitor.h"
#include "replay.h"
#include "runner.h"
#include "settings_file.h"
#include "snapshot.h"
#include "sound.h"
#include "symbols.h"
#include "tape.h"
#include "tape_signal.h"
#include "video.h"
#include "wav_file.h"
#include "web_link.h"

namespace fuzz {

inline void remove_scratch();

inline const std::string& scratch_path() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("zilvart-fuzz-" + std::to_string(::getpid())))
            .string();
    // Registered after the path exists, so it runs before the path is destroyed.
    [[maybe_unused]] static const int removal = std::atexit(remove_scratch);
    return path;
}

inline void remove_scratch() {
    std::error_code ec;
    std::filesystem::remove(scratch_path(), ec);
    std::filesystem::remove_all(scratch_path() + ".d", ec);  // the runner's files
}

inline void write_scratch(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(scratch_path().c_str(), "wb");
    if (!f) std::abort();  // the harness itself is broken, not the reader
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Reads the header fields of an input; past the end every field is zero.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
    const uint8_t* rest() const { return data_ + std::min(pos_, size_); }
    size_t rest_size() const { return size_ - std::min(pos_, size_); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The machine as the program brings it up, on a host whose clock never waits.
inline void start_machine() {
    headless_reset();
    headless_use_manual_clock(1'000'000);
    machine_power_on();
    frame_startup();
}

// A frame of the machine without the pacing: both slices, the render and the sound.
inline void run_frame() {
    machine.vblank = 1;
    z80_run(static_cast<int32_t>(frame_blanking_budget(machine.z80_state.clock_hz)));
    machine.vblank = 0;
    z80_run(static_cast<int32_t>(frame_visible_budget(machine.z80_state.clock_hz)));
    video_render(machine.screenptr.data(), memory_get_video_ram());
    machine.vblank = 1;
    sound_render(static_cast<uint32_t>(machine.z80_state.t_states));
}

// Where the small driver programs below live: RAM that both memory maps show at the
// same place, so the ROM's cassette routines may switch maps under them.
inline constexpr uint16_t kDriverAt = 0x7000;
inline constexpr uint16_t kDriverStack = 0x7F00;
inline constexpr uint16_t kReadByteRoutine = 0x067C;
inline constexpr uint16_t kHeaderRoutine = 0x06AC;
inline constexpr uint16_t kWriteByteRoutine = 0x06C9;

// Reads cassette bytes through the ROM for ever, storing them round 0x5000-0x5FFF.
inline constexpr std::array<uint8_t, 0x12> kReadDriver = {
    0x21, 0x00, 0x50,  // ld hl,0x5000
    0xCD, 0x7C, 0x06,  // next: call 0x067C
    0x30, 0xFB,        // jr nc,next (nothing came)
    0x77,              // ld (hl),a
    0x23,              // inc hl
    0x7C,              // ld a,h
    0xE6, 0x0F,        // and 0x0F
    0xF6, 0x50,        // or 0x50
    0x67,              // ld h,a
    0x18, 0xF1,        // jr next
};

inline void start_driver(const uint8_t* code, size_t size) {
    std::copy_n(code, size, machine.memory.begin() + kDriverAt);
    machine.z80_state.pc = kDriverAt;
    machine.z80_state.sp = kDriverStack;
}

inline int32_t bounded_budget(size_t units, int32_t per_unit, int32_t limit) {
    const auto wanted = static_cast<int64_t>(units) * per_unit + 20'000;
    return static_cast<int32_t>(std::min<int64_t>(wanted, limit));
}

// The snapshot file as the load command reads it, then a frame of whatever it holds.
inline void read_snapshot(const uint8_t* data, size_t size) {
    write_scratch(data, size);
    start_machine();
    snapshot_load(scratch_path(), machine);
    run_frame();
}

// A WAV tape played into the ROM's byte reader with the transport running; halfway
// the tape is rewound, as the user may.
inline void read_wav(const uint8_t* data, size_t size) {
    write_scratch(data, size);
    start_machine();
    tape_open_wav(scratch_path());
    machine.loading = tape_press_play();
    start_driver(kReadDriver.data(), kReadDriver.size());
    const int32_t budget = bounded_budget(size, 70, 2'000'000);
    z80_run(budget / 2);
    tape_rewind();
    z80_run(budget / 2);
    sound_render(static_cast<uint32_t>(machine.z80_state.t_states));
    tape_close_wav();
}

// A WAV file as the tape tool and the Magnó list read it, with no machine: the reader,
// the input stage and the loader's rule. A refusal names its reason; every recording
// found lies inside the sound.
inline void read_wav_sound(const uint8_t* data, size_t size) {
    WavSound sound;
    std::string why;
    if (!wav_parse(std::string(reinterpret_cast<const char*>(data), size), sound, why)) {
        if (why.empty()) std::abort();
        return;
    }
    const TapeLevels levels = tape_condition(sound);
    if (levels.count != sound.frames) std::abort();
    for (const TapeEntry& e : tape_entries_of_levels(levels))
        if (e.place > levels.count) std::abort();
}

// A tape image read through the traps by the ROM's byte reader, rewound halfway.
inline void read_ztp(const uint8_t* data, size_t size) {
    write_scratch(data, size);
    start_machine();
    tape_attach_ztp(scratch_path());
    start_driver(kReadDriver.data(), kReadDriver.size());
    const int32_t budget = bounded_budget(size, 400, 2'000'000);
    z80_run(budget / 2);
    tape_rewind();
    z80_run(budget / 2);
    tape_load_byte();
}

// A character set file, then every code drawn with it.
inline void read_charset(const uint8_t* data, size_t size) {
    write_scratch(data, size);
    start_machine();
    if (video_set_charset(scratch_path())) video_flip_charset(1);
    uint8_t* vram = memory_get_video_ram();
    for (int i = 0; i < 0x800; ++i) vram[i] = static_cast<uint8_t>(i);
    video_render(machine.screenptr.data(), vram);
}

// Header: start address (2 bytes), count (4 bytes); the rest is the file. A load
// into the ROM copy is followed by the processor reset, as the load command does.
inline void read_memory_image(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint16_t start = in.u16();
    const uint32_t count = in.u32();
    write_scratch(in.rest(), in.rest_size());
    start_machine();
    if (memory_load_bin_from_file(scratch_path(), start, count) && start <= 0x3FFF) z80_reset();
    run_frame();
}

// The machine's configuration from one header byte: bit 0 the 16 KB machine, bit 1
// the RAM map, bit 2 the 32-column mode, bit 3 the loadable character set.
inline void configure(uint8_t bits) {
    memory_set_active_setup(bits & 1 ? 0 : 2);
    memory_reset();
    machine.ram_page = (bits & 2) && machine.ram_mask == kRamMask64K ? kRamMap : kIoMap;
    machine.single_dotclk = (bits & 4) ? 1 : 0;
    video_reset();
    video_flip_charset(bits >> 3 & 1);
}

// Header: configuration byte, start address (2 bytes); the rest is stored from the
// start address on in both banks (the ROM copy included) and disassembled, then both
// monitor pages are drawn from there.
inline void read_disassembly(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint8_t bits = in.u8();
    const uint16_t start = in.u16();
    start_machine();
    configure(bits);
    for (size_t i = 0; i < in.rest_size(); ++i) {
        const auto at = static_cast<uint16_t>(start + i);
        machine.memory[at] = machine.memory[0x10000 + at] = in.rest()[i];
    }
    std::string line;
    uint16_t address = start;
    for (int n = 0; n < 256; ++n) {
        const uint16_t next = disassemble_line(address, line);
        // The monitor steps through the lines by this length; they must agree.
        if (static_cast<uint16_t>(next - address) != dis_length(address)) std::abort();
        address = next;
    }
    headless_monitor_setup(HostRect{0, 0, 640, 480}, HostFontMetrics{8, 16});
    rowcount = 0;
    disassemble(start);
    monitor_addr = start;
    for (int page = 0; page < 2; ++page) {
        set_monitor_page(page);
        debug(0);
        debug_diff_page(-1, 0);
        debug_diff_page(+1, 3);
    }
}

// A label file as --labels and the desktop load it, then its names where the monitor and
// typed addresses use them.
inline void read_labels(const uint8_t* data, size_t size) {
    write_scratch(data, size);
    symbols_clear_user();
    std::string error;
    if (symbols_load_file(scratch_path(), error)) {
        uint16_t value = 0;
        const std::string_view text(reinterpret_cast<const char*>(data),
                                    std::min<size_t>(size, 40));
        parse_address(text.substr(0, text.find('\n')), value);
        for (uint32_t a = 0; a < 0x10000; a += 0x1111) symbol_for(static_cast<uint16_t>(a));
    }
    symbols_clear_user();
}

// A breakpoint as --break and the dialog take it, and the same text as a watchpoint (a
// condition there may name the access), then a few hundred instructions of the ROM with
// them set, the conditions looked at every instruction and access.
inline void read_breakpoint(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Breakpoint b;
    Watchpoint w;
    std::string error;
    const bool is_break = breakpoint_parse(text, b, error);
    const bool is_watch = watchpoint_parse(text, WatchSpace::Memory, w, error);
    if (!is_break && !is_watch) return;
    start_machine();
    if (is_break) {
        b.address = machine.z80_state.pc;
        debugger_add_breakpoint(b);
    }
    if (is_watch) debugger_add_watchpoint(w);
    for (int i = 0; i < 4; ++i) debugger_run(200);
    debugger_power_on();
}

// Bytes from a debugging client, in pieces as a socket gives them; a continue runs a frame
// between the pieces, as the runner's server does.
inline void read_gdb_packets(const uint8_t* data, size_t size) {
    start_machine();
    GdbSession s;
    std::string out;
    Input in(data, size);
    while (in.rest_size() > 0 && !s.closed) {
        const size_t piece = std::min<size_t>(in.u8() + 1, in.rest_size());
        gdb_receive(s, std::string_view(reinterpret_cast<const char*>(in.rest()), piece), out);
        for (size_t i = 0; i < piece; ++i) in.u8();
        if (s.running) {
            run_frame();
            gdb_machine_stopped(s, out);
        }
        out.clear();
    }
    debugger_power_on();
}

// A replay played as --play plays it, at most 100 frames of it (a replay can hold hours).
inline void read_replay(const uint8_t* data, size_t size) {
    write_scratch(data, size);
    start_machine();
    std::string why;
    if (replay_play_start(scratch_path(), why)) {
        for (int frame = 0; frame < 100 && replay_play_next() == PlayState::Playing; ++frame)
            run_frame();
    }
    replay_play_stop();
}

// Header: configuration byte, frames to run (1-4), the processor record's registers
// and fields (pc last), the array offset where the rest goes (3 bytes, wrapping round
// the 128 KB array). The rest is random code and data over the ROM copy and the RAM.
inline void run_processor(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint8_t bits = in.u8();
    const int frames = 1 + (in.u8() & 3);
    start_machine();
    configure(bits);
    Z80State& r = machine.z80_state;
    for (uint16_t* pair : {&r.af, &r.bc, &r.de, &r.hl, &r.ix, &r.iy, &r.sp, &r.af_alt, &r.bc_alt,
                           &r.de_alt, &r.hl_alt})
        *pair = in.u16();
    r.i = in.u8();
    r.iff1 = in.u8() & 1;
    r.iff2 = in.u8() & 1;
    r.im = in.u8() % 3;
    r.int_request = in.u8();
    r.nmi_request = in.u8();
    r.nmi_taken = in.u8() & 1;
    r.t_states = static_cast<int32_t>(in.u32());
    r.wav_next_sample = static_cast<int32_t>(in.u32());
    r.pc = in.u16();
    uint32_t at = (in.u8() | in.u16() << 8) % kMemorySize;
    uint8_t* array = rom_pointer();  // the ROM copy is the array's first 16 KB
    for (size_t i = 0; i < in.rest_size(); ++i, at = (at + 1) % kMemorySize)
        array[at] = in.rest()[i];
    for (int f = 0; f < frames; ++f) run_frame();
}

// An address as the page reads it: up to the first newline the fragment, after it the
// query. A tape image it opens must hold a recording, and a refusal has its words.
inline void read_link(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string_view query =
        cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    const LinkRequest r = link_parse(text.substr(0, cut), query);
    if (r.action == LinkAction::Open && !link_holds_recording(r.bytes.data(), r.bytes.size()))
        std::abort();
    if (r.action == LinkAction::Refuse && r.message.empty()) std::abort();
}

// The files the runner's FILE arguments stand for: a scratch folder of the process with
// a few kinds in it; the argument's first byte picks one, so that reads and writes
// meet existing, empty, missing and folder targets alike.
inline const std::string& runner_folder() {
    static const std::string folder = scratch_path() + ".d";
    return folder;
}

inline std::string runner_file(const std::string& given) {
    static const std::array<const char*, 7> kNames = {
        "tape.ztp", "empty.ztp", "snap.zvs", "labels.txt", "out", "missing", "folder"};
    const size_t pick = given.empty() ? 0 : static_cast<unsigned char>(given[0]) % kNames.size();
    return runner_folder() + "/" + kNames[pick];
}

inline void put_file(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
}

// The scratch folder as every run finds it, whatever the last one wrote there.
inline void reset_runner_folder() {
    std::error_code ec;
    std::filesystem::remove_all(runner_folder(), ec);
    std::filesystem::create_directories(runner_folder() + "/folder");
    // A recording of one byte after its leader, so that a load finds something.
    constexpr char kRecording[] = "\xA5P\0\x00\x60\x01\x00\x2A\x2A";
    std::string tape(256, '\0');
    tape.append(kRecording, sizeof kRecording - 1);
    put_file(runner_folder() + "/tape.ztp", tape);
    put_file(runner_folder() + "/empty.ztp", {});
    put_file(runner_folder() + "/snap.zvs", "ZV01");
    put_file(runner_folder() + "/labels.txt", "key_scan: equ $0200\nTOP EQU 0x4000\n");
}

// The runner's command line: the input's words (split at NUL bytes) as its arguments,
// carried out on a budget of a few frames, unpaced and silent, every FILE argument one of
// the scratch files. --gdb is left out: it waits for a debugger to connect.
inline void read_options(const uint8_t* data, size_t size) {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (size_t start = 0; start <= text.size() && args.size() < 64;) {
        const size_t end = std::min(text.find('\0', start), text.size());
        std::string word(text.substr(start, end - start));
        if (!word.starts_with("--gdb")) args.push_back(std::move(word));
        start = end + 1;
    }
    reset_runner_folder();
    RunLimits limits;
    limits.frames = 4;
    limits.boot = false;
    limits.may_pace = false;
    limits.file = runner_file;
    limits.out = limits.err = sink;
    const int status = runner_main(args, limits);
    if (status < 0 || status > kExitBadArgument) std::abort();
}

// A settings file: what is read comes back the same when written and read again (or is
// refused only for the size its escapes added), every value goes through the typed
// readers, and the file on the disk reads as the text does.
inline void read_settings(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Settings values;
    std::string why;
    const bool read = settings_parse(text, values, why);
    if (!read && why.empty()) std::abort();
    if (read) {
        Settings again;
        std::string again_why;
        if (settings_parse(settings_text(values), again, again_why)) {
            if (again != values) std::abort();
        } else if (again_why.find("long") == std::string::npos) {
            std::abort();
        }
        for (const auto& entry : values) {
            settings_bool(values, entry.first);
            settings_int(values, entry.first, -1'000'000, 1'000'000);
            settings_rect(values, entry.first);
        }
    }
    write_scratch(data, size);
    Settings from_file;
    const SettingsRead got = settings_read(scratch_path(), from_file, why);
    if ((got == SettingsRead::Read) != read || (read && from_file != values)) std::abort();
}

}  // namespace fuzz
