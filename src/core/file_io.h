// Host files for the machine's file formats: closed when they go out of scope.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// fopen with `mode`. An empty path is refused, and so is anything but a regular file
// for reading: a directory "opens" on some systems and then reads as nothing.
File open_file(const std::string& path, const char* mode);
