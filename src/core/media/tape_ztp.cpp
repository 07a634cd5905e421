// Tape image files (.ztp) through the traps planted in the ROM's cassette routines
// (traps.cpp): what each trap does.
//   tape_load_byte   the next byte of the image
//   tape_save_header starts a recording: makes the store of the output vector the trap
//                    lies over, and asks for the image file
//   tape_save_byte   one byte into the recording
//   tape_save_end    stores the recording; carry set says it could not
//
// An image holds exactly the bytes the ROM exchanged, with no header of its own. A
// recording goes into a new file beside the image and takes the image's place only
// when the ROM ends it, so a save that fails keeps the old image. Recording onto the
// attached tape starts that new file with the tape's content and adds the recording,
// as a cassette would take it after the last one.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "file_io.h"
#include "memory.h"
#include "rom_symbols.h"
#include "tape.h"
#include "tape_signal.h"
#include "traps.h"
#include "ui.h"

namespace {

struct TapeImage {
    std::string ztpfile;
    File ztp;             // read at machine.tape.ztp_position; ready as machine.tape.ztp_ready says
    Saving recording;     // open from a save header until the ROM ends it
    bool stored = false;  // the last recording took its file's place
    bool onto_attached = false;   // saves go onto the attached tape
    bool recording_onto = false;  // the open recording is one of those
    bool dropped = false;         // this recording could not start: its bytes go nowhere
    bool recorded = false;        // the tape read is the one the last recording made
    std::string save_file;        // the file every save goes into, without asking
    uint32_t bytes_read = 0;      // by the ROM, wrapping
    std::vector<TapeEntry> contents;
};

TapeImage img;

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

void tape_attach_ztp(const std::string& path) {
    tape_count_swap();
    finish_recording();
    img.recorded = false;
    set_stream(nullptr);
    tape_place_traps();
    machine.tape.ztp_ready = 0;
    img.ztpfile = path;
    set_stream(open_file(path, "rb"));
    if (img.ztp) machine.tape.ztp_ready = 1;
    img.contents = tape_entries_of_image(path);
}

void tape_detach_ztp() {
    tape_count_swap();
    finish_recording();
    img.recorded = false;
    machine.tape.ztp_ready = 0;
    img.ztpfile.clear();
    img.contents.clear();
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

std::string tape_save_file() {
    return img.save_file;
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

const std::vector<TapeEntry>& tape_ztp_contents() {
    return img.contents;
}

bool tape_ztp_wind_to(size_t index) {
    if (index >= img.contents.size() || !img.ztp) return false;
    ++img.bytes_read;  // a wind moves the tape
    const auto at = static_cast<long>(img.contents[index].place);
    if (std::fseek(img.ztp.get(), at, SEEK_SET) != 0) return false;
    machine.tape.ztp_position = at;
    return true;
}

int tape_ztp_playing() {
    int playing = -1;
    const long at = machine.tape.ztp_position;
    for (size_t i = 0; i < img.contents.size(); ++i)
        if (at >= 0 && img.contents[i].place <= static_cast<uint64_t>(at))
            playing = static_cast<int>(i);
    return playing;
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
    // A save over the tape the last SAVE made records that tape anew, as saving twice
    // under one name does; over a tape the user put in, it is refused, as that tape is
    // being read.
    if (img.recorded && path == img.ztpfile) set_stream(nullptr);
    Saving refused_or_started;
    img.stored = false;
    img.recording_onto = false;
    const bool started = !path.empty() && save_begin(refused_or_started, path);
    // Cancelled or refused: this recording is dropped, and the tape in the recorder
    // stays there, where it stood.
    img.dropped = !started;
    if (!started) return;
    tape_detach_ztp();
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
    // The tape stays in the recorder: one recorded onto is wound to the end of what it
    // now holds; a new one is read from its start, so LOAD finds what SAVE wrote.
    if (img.stored) {
        set_stream(open_file(img.ztpfile, "rb"));
        img.recorded = !onto_tape;
        img.contents = tape_entries_of_image(img.ztpfile);
        if (onto_tape && img.ztp && std::fseek(img.ztp.get(), 0, SEEK_END) == 0)
            machine.tape.ztp_position = std::ftell(img.ztp.get());
    }
    return img.stored ? 1 : 0;
}

std::string tape_ztp_media() {
    return img.ztp ? img.ztpfile : std::string{};
}
