// Raw memory image files: headerless bytes, file byte i at address start + i.
// They work on bank 0 of the array directly (ROM copy included, no decoding), and the
// addresses wrap past 0xFFFF to 0x0000.
#include <cstdio>
#include <vector>

#include "file_io.h"
#include "memory.h"

namespace {

uint16_t wrapped(uint16_t start, uint32_t offset) {
    return static_cast<uint16_t>(start + offset);
}

}  // namespace

int memory_load_bin_from_file(const std::string& path, uint16_t start, uint32_t count) {
    File file = open_file(path, "rb");
    if (!file) return 0;
    // A count of 0 means the whole file; a short file loads what it has. Bytes are
    // stored only once read, so a failing read leaves the rest of memory as it was.
    for (uint32_t i = 0; count == 0 || i < count; ++i) {
        const int byte = std::fgetc(file.get());
        if (byte == EOF) break;
        machine.memory[wrapped(start, i)] = static_cast<uint8_t>(byte);
    }
    return std::ferror(file.get()) ? 0 : 1;
}

int memory_save_bin(const std::string& path, uint16_t start, uint32_t count) {
    std::vector<uint8_t> image(count);
    for (uint32_t i = 0; i < count; ++i) image[i] = machine.memory[wrapped(start, i)];
    return save_file(path, image.data(), image.size()) ? 1 : 0;
}
