// Tape image files (.ztp) through traps planted in the ROM's cassette routines.
//
// The system ROM reads and writes the cassette a byte at a time. Each patch below lies
// over one of its routines (the k...At addresses, checked against the ROM's labels):
//   tape_read_byte   reads one byte: the bit sampling becomes the trap that calls
//                    tape_load_byte()
//   tape_header      starts a recording: the store of the output vector (tape_write_byte
//                    into OUTVEC) becomes the trap that calls tape_save_header(), which
//                    makes that store and asks for the image file
//   tape_write_byte  writes one byte: the bit output loop becomes the trap that calls
//                    tape_save_byte()
//   tape_end         ends a recording: its first two bytes become the trap that calls
//                    tape_save_end(), which stores the recording; carry set says it could not
// The port writes to 0xFF before and 0x7F after each trap stay, so the memory paging
// they cause happens as with the ROM's own routines.
//
// An image holds exactly the bytes the ROM exchanged, with no header of its own. A
// recording goes into a new file beside the image and takes the image's place only
// when the ROM ends it, so a save that fails keeps the old image. Recording onto the
// attached tape starts that new file with the tape's content and adds the recording,
// as a cassette would take it after the last one.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_io.h"
#include "memory.h"
#include "rom_symbols.h"
#include "tape.h"
#include "ui.h"

namespace {

constexpr std::array<uint8_t, 31> kReadBytePatch = {
    0x00,        // NOP
    0xD3, 0xFF,  // OUT (0xFF),A
    0xED, 0x00,  // trap: load byte
    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr std::array<uint8_t, 6> kSaveHeaderPatch = {
    0xED, 0x02,  // trap: save header
    0,    0,    0, 0,
};
constexpr std::array<uint8_t, 22> kWriteBytePatch = {
    0x00,        // NOP
    0xD3, 0xFF,  // OUT (0xFF),A
    0xED, 0x01,  // trap: save byte
    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr std::array<uint8_t, 2> kSaveEndPatch = {
    0xED, 0x03,  // trap: end of recording
};
constexpr uint16_t kReadByteAt = 0x067C;
constexpr uint16_t kSaveEndAt = 0x06A9;
constexpr uint16_t kSaveHeaderAt = 0x06AD;
constexpr uint16_t kWriteByteAt = 0x06CC;
static_assert(kReadByteAt + kReadBytePatch.size() == 0x069B);
static_assert(kSaveHeaderAt + kSaveHeaderPatch.size() == 0x06B3);
static_assert(kWriteByteAt + kWriteBytePatch.size() == 0x06E2);
// Image files hold what these routines exchange, so the ROM keeps them where the traps go.
static_assert(rom_symbol::tape_read_byte == kReadByteAt);
static_assert(rom_symbol::tape_end == kSaveEndAt);
static_assert(rom_symbol::tape_header + 1 == kSaveHeaderAt);
static_assert(rom_symbol::tape_write_byte + 3 == kWriteByteAt);
constexpr size_t kRomSize = 0x4000;

struct TapeImage {
    std::string ztpfile;
    File ztp;             // read at machine.tape.ztp_position; ready as machine.tape.ztp_ready says
    Saving recording;     // open from a save header until the ROM ends it
    bool stored = false;  // the last recording took its file's place
    bool onto_attached = false;   // saves go onto the attached tape
    bool recording_onto = false;  // the open recording is one of those
    bool dropped = false;         // this recording could not start: its bytes go nowhere
    std::string save_file;        // the file every save goes into, without asking
    uint32_t bytes_read = 0;      // by the ROM, wrapping
};

TapeImage img;

template <size_t N>
void patch(uint16_t at, const std::array<uint8_t, N>& bytes) {
    std::memcpy(rom_pointer() + at, bytes.data(), N);
}

// The recording left open takes its file's place.
void finish_recording() {
    if (img.recording.file) img.stored = save_commit(img.recording);
}

void set_stream(File f) {
    img.ztp = std::move(f);
    machine.tape.ztp_position = img.ztp ? 0 : -1;
    file_io_reading(ReadSlot::TapeImage, img.ztp.get(), img.ztpfile);
}

// The file a save header records into: the attached tape, the runner's fixed file or
// the user's answer.
std::string recording_target(bool& onto_tape) {
    onto_tape = img.onto_attached && machine.tape.ztp_ready && img.ztp;
    if (onto_tape) return img.ztpfile;
    if (!img.save_file.empty()) return img.save_file;
    return get_ui_prompt_for_filename();
}

void start_recording(const std::string& path, SaveStart start, bool onto_tape) {
    img.stored = false;
    img.recording_onto = onto_tape;
    if (save_begin(img.recording, path, start, true)) {
        img.ztpfile = path;
        machine.tape.ztp_ready = 1;
    }
}

}  // namespace

void tape_place_traps() {
    patch(kReadByteAt, kReadBytePatch);
    patch(kSaveEndAt, kSaveEndPatch);
    patch(kSaveHeaderAt, kSaveHeaderPatch);
    patch(kWriteByteAt, kWriteBytePatch);
}

void tape_remove_traps() {
    std::memcpy(rom_pointer(), source_rom_pointer(), kRomSize);
}

void tape_attach_ztp(const std::string& path) {
    tape_count_swap();
    finish_recording();
    set_stream(nullptr);
    tape_place_traps();
    machine.tape.ztp_ready = 0;
    img.ztpfile = path;
    set_stream(open_file(path, "rb"));
    if (img.ztp) machine.tape.ztp_ready = 1;
}

void tape_detach_ztp() {
    tape_count_swap();
    finish_recording();
    machine.tape.ztp_ready = 0;
    img.ztpfile.clear();
    set_stream(nullptr);
}

void tape_rewind_ztp() {
    if (!img.ztp) return;
    std::fseek(img.ztp.get(), 0, SEEK_SET);
    machine.tape.ztp_position = 0;
}

void tape_ztp_follow_machine() {
    if (img.ztp && machine.tape.ztp_position >= 0)
        std::fseek(img.ztp.get(), machine.tape.ztp_position, SEEK_SET);
}

void tape_set_record_onto_attached(bool on) {
    img.onto_attached = on;
}
bool tape_record_onto_attached() {
    return img.onto_attached;
}

void tape_set_save_file(const std::string& path) {
    img.save_file = path;
}

void tape_ztp_power_on() {
    finish_recording();
    img = TapeImage{};
    set_stream(nullptr);
}

void tape_ztp_shutdown() {
    save_abandon(img.recording);
}

void tape_ztp_status(TapeStatus& status) {
    std::FILE* f = img.recording.file ? img.recording.file.get() : img.ztp.get();
    if (!machine.tape.ztp_ready || img.ztpfile.empty()) return;
    status.medium = TapeMedium::Image;
    status.path = img.ztpfile;
    status.recording = static_cast<bool>(img.recording.file);
    const long at = f ? std::ftell(f) : 0;
    status.byte = at > 0 ? static_cast<uint64_t>(at) : 0;
}

uint32_t tape_ztp_motion() {
    return img.bytes_read;
}

uint8_t tape_load_byte() {
    if (!machine.tape.ztp_ready || !img.ztp) return 0;
    ++img.bytes_read;
    // Past the end the end-of-file code reads as 0xFF, again and again.
    const int got = std::fgetc(img.ztp.get());
    if (got != EOF) ++machine.tape.ztp_position;
    return static_cast<uint8_t>(got);
}

void tape_save_header() {
    // The trap lies over the ROM's "ld hl,tape_write_byte / ld (OUTVEC),hl": the header's
    // bytes go out through the byte writer, so both are done here first.
    machine.z80_state.hl = rom_symbol::tape_write_byte;
    mem_write_word(rom_symbol::OUTVEC, rom_symbol::tape_write_byte);
    tape_count_swap();
    finish_recording();
    bool onto_tape = false;
    img.dropped = false;
    const std::string path = recording_target(onto_tape);
    if (onto_tape) {
        // Refused once is refused for this recording: its bytes must not start it again
        // without its header.
        start_recording(path, SaveStart::OldContent, true);
        img.dropped = !img.recording.file;
        return;
    }
    // The tape being read is still attached here, so a save over it is refused.
    Saving refused_or_started;
    img.stored = false;
    img.recording_onto = false;
    const bool started = !path.empty() && save_begin(refused_or_started, path);
    tape_detach_ztp();
    if (!started) return;  // cancelled or refused: this recording is dropped
    img.recording = std::move(refused_or_started);
    img.ztpfile = path;
    machine.tape.ztp_ready = 1;
}

void tape_save_byte(uint8_t value) {
    if (!machine.tape.ztp_ready || img.dropped) return;
    tape_count_swap();
    // Reading ends here; bytes after a recording was stored go on at its end.
    set_stream(nullptr);
    if (!img.recording.file) start_recording(img.ztpfile, SaveStart::OldContent, false);
    if (!img.recording.file) {
        machine.tape.ztp_ready = 0;
        return;
    }
    if (!save_write(img.recording, &value, 1)) {
        save_report(img.recording.failure);
        save_abandon(img.recording);
        machine.tape.ztp_ready = 0;
    }
}

int tape_save_end() {
    if (!img.recording.file) return img.stored ? 1 : 0;
    tape_count_swap();
    const bool onto_tape = img.recording_onto;
    finish_recording();
    // The tape stays in the recorder, wound to the end of what it now holds.
    if (img.stored && onto_tape) {
        set_stream(open_file(img.ztpfile, "rb"));
        if (img.ztp && std::fseek(img.ztp.get(), 0, SEEK_END) == 0)
            machine.tape.ztp_position = std::ftell(img.ztp.get());
    }
    return img.stored ? 1 : 0;
}
