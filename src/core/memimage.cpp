// Raw memory image files: headerless bytes, file byte i at address start + i.
// They work on bank 0 of the array directly (ROM copy included, no decoding), and the
// addresses wrap past 0xFFFF to 0x0000.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "memory.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

uint16_t wrapped(uint16_t start, uint32_t offset) {
    return static_cast<uint16_t>(start + offset);
}

// A directory or a device opens "successfully" on some systems; only plain files load.
bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && !ec;
}

}  // namespace

int memory_load_bin_from_file(const std::string& path, uint16_t start, uint32_t count) {
    if (!is_regular_file(path)) return 0;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return 0;
    // A count of 0 means the whole file; a short file loads what it has. Bytes are
    // stored only once read, so a failing read leaves the rest of memory as it was.
    for (uint32_t i = 0; count == 0 || i < count; ++i) {
        const int byte = std::fgetc(file.get());
        if (byte == EOF) break;
        memory[wrapped(start, i)] = static_cast<uint8_t>(byte);
    }
    return std::ferror(file.get()) ? 0 : 1;
}

int memory_save_bin(const std::string& path, uint16_t start, uint32_t count) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return 0;
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; ++i)
        ok = std::fputc(memory[wrapped(start, i)], file.get()) != EOF;
    // A full disk often shows only when the buffer is flushed: report it, not success.
    const bool closed = std::fclose(file.release()) == 0;
    return ok && closed ? 1 : 0;
}
