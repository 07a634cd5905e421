// Tape image files (.ztp) through traps planted in the ROM's cassette routines.
//
// The system ROM reads and writes the cassette a byte at a time:
//   0x067C  read one byte: the bit sampling (to 0x069A) becomes trap ED 00 at 0x067F
//   0x06AC  start a recording: the store of the output vector 0x06C9 at 0x400C becomes
//           trap ED 02 at 0x06AD, which asks for the image file
//   0x06C9  write one byte: the bit output loop (0x06CC-0x06E1) becomes trap ED 01
//           at 0x06CF
// The port writes to 0xFF before and 0x7F after each trap stay, so the memory paging
// they cause happens as with the ROM's own routines.
//
// An image holds exactly the bytes the ROM exchanged, with no header of its own. While
// recording, every byte opens, appends and closes the file, so the file on disk is
// complete after every byte.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_io.h"
#include "memory.h"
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
constexpr uint16_t kReadByteAt = 0x067C;
constexpr uint16_t kSaveHeaderAt = 0x06AD;
constexpr uint16_t kWriteByteAt = 0x06CC;
static_assert(kReadByteAt + kReadBytePatch.size() == 0x069B);
static_assert(kSaveHeaderAt + kSaveHeaderPatch.size() == 0x06B3);
static_assert(kWriteByteAt + kWriteBytePatch.size() == 0x06E2);
constexpr size_t kRomSize = 0x4000;

struct TapeImage {
    std::string ztpfile;
    File ztp;
    int tape_ready = 0;
};

TapeImage img;

template <size_t N>
void patch(uint16_t at, const std::array<uint8_t, N>& bytes) {
    std::memcpy(rom_pointer() + at, bytes.data(), N);
}

}  // namespace

void tape_place_traps() {
    patch(kReadByteAt, kReadBytePatch);
    patch(kSaveHeaderAt, kSaveHeaderPatch);
    patch(kWriteByteAt, kWriteBytePatch);
}

void tape_remove_traps() {
    std::memcpy(rom_pointer(), source_rom_pointer(), kRomSize);
}

void tape_attach_ztp(const std::string& path) {
    img.ztp.reset();
    tape_place_traps();
    img.tape_ready = 0;
    img.ztpfile = path;
    img.ztp = open_file(path, "rb");
    if (img.ztp) img.tape_ready = 1;
}

void tape_detach_ztp() {
    img.tape_ready = 0;
    img.ztpfile.clear();
    img.ztp.reset();
}

void tape_rewind_ztp() {
    if (img.ztp) std::fseek(img.ztp.get(), 0, SEEK_SET);
}

uint8_t tape_load_byte() {
    if (!img.tape_ready || !img.ztp) return 0;
    // Past the end the end-of-file code reads as 0xFF, again and again.
    return static_cast<uint8_t>(std::fgetc(img.ztp.get()));
}

void tape_save_header() {
    tape_detach_ztp();
    img.ztpfile = get_ui_prompt_for_filename();
    if (img.ztpfile.empty()) return;  // cancelled: this recording is dropped
    if (open_file(img.ztpfile, "wb")) img.tape_ready = 1;
}

void tape_save_byte(uint8_t value) {
    if (!img.tape_ready) return;
    img.ztp.reset();
    if (File f = open_file(img.ztpfile, "ab+")) std::fputc(value, f.get());
}
