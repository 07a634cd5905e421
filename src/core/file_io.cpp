/*
 * Checks what the path names before calling fopen, so a refused path and a failed open alike give
 * a null File.
 */
#include "file_io.h"

#include <filesystem>
#include <system_error>

File open_file(const std::string& path, const char* mode) {
    if (path.empty()) return nullptr;
    std::error_code ec;
    if (mode[0] == 'r' && !std::filesystem::is_regular_file(path, ec)) return nullptr;
    if (std::filesystem::is_directory(path, ec)) return nullptr;
    return File(std::fopen(path.c_str(), mode));
}
