// Build-time firmware tool: turns the character set's text art into the generator's
// plane layout, and embeds a binary image as a C++ array of the exact expected size.
//   fwtool chargen ART.txt OUT.bin
//   fwtool embed NAME SIZE IN.bin OUT.cpp
//   fwtool symbols ROM.sym OUT.h NAME...   (the named labels as constants for C++)
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "fwtool: %s\n", message.c_str());
    return 1;
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Art format: a line "@XX" (hex code, anything after it is a comment) opens a glyph,
// the next 8 lines are its pixel rows of 8 characters, '#' lit and '.' dark.
// Lines starting with ';' and blank lines between glyphs are ignored.
int chargen(const char* in_path, const char* out_path) {
    std::ifstream in(in_path);
    if (!in) return fail(std::string("cannot read ") + in_path);
    std::array<uint8_t, 2048> planes{};
    std::array<bool, 256> seen{};
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        line = trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] != '@') return fail("line " + std::to_string(line_no) + ": expected @XX");
        const unsigned long code = std::strtoul(line.c_str() + 1, nullptr, 16);
        if (code > 255) return fail("line " + std::to_string(line_no) + ": code out of range");
        if (seen[code]) return fail("line " + std::to_string(line_no) + ": glyph defined twice");
        seen[code] = true;
        for (int row = 0; row < 8; ++row) {
            if (!std::getline(in, line))
                return fail("unexpected end in glyph " + std::to_string(code));
            ++line_no;
            line = trim(line);
            if (line.size() != 8)
                return fail("line " + std::to_string(line_no) + ": need 8 pixels");
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x) {
                if (line[x] == '#')
                    bits |= 0x80 >> x;
                else if (line[x] != '.')
                    return fail("line " + std::to_string(line_no) + ": use # and .");
            }
            planes[256 * row + code] = bits;
        }
    }
    std::ofstream out(out_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(planes.data()), planes.size());
    return out ? 0 : fail(std::string("cannot write ") + out_path);
}

int embed(const char* name, const char* size_text, const char* in_path, const char* out_path) {
    const unsigned long size = std::strtoul(size_text, nullptr, 0);
    std::ifstream in(in_path, std::ios::binary);
    if (!in) return fail(std::string("cannot read ") + in_path);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() != size)
        return fail(std::string(in_path) + " is " + std::to_string(bytes.size()) +
                    " bytes, expected " + std::to_string(size));
    std::ostringstream text;
    text << "// Generated from " << in_path << " by fwtool; do not edit.\n"
         << "#include \"firmware.h\"\n\n"
         << "const std::array<uint8_t, " << size << "> " << name << " = {\n";
    char buf[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "0x%02X,", bytes[i]);
        text << (i % 16 == 0 ? "    " : " ") << buf << (i % 16 == 15 ? "\n" : "");
    }
    text << "};\n";
    std::ofstream out(out_path);
    out << text.str();
    return out ? 0 : fail(std::string("cannot write ") + out_path);
}

// The assembler's label file has lines "name:\tequ $XXXX".
int symbols(const char* sym_path, const char* out_path, char** names, int count) {
    std::ifstream in(sym_path);
    if (!in) return fail(std::string("cannot read ") + sym_path);
    std::vector<std::pair<std::string, unsigned long>> table;
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        const auto dollar = line.find('$');
        if (colon == std::string::npos || dollar == std::string::npos) continue;
        table.emplace_back(line.substr(0, colon),
                           std::strtoul(line.c_str() + dollar + 1, nullptr, 16));
    }
    std::ostringstream text;
    text << "// Generated from " << sym_path << " by fwtool; do not edit.\n"
         << "#pragma once\n\n#include <cstdint>\n\nnamespace rom_symbol {\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = names[i];
        auto it = table.begin();
        while (it != table.end() && it->first != name) ++it;
        if (it == table.end()) return fail("the ROM has no label " + name);
        char value[16];
        std::snprintf(value, sizeof value, "0x%04lX", it->second);
        text << "inline constexpr uint16_t " << name << " = " << value << ";\n";
    }
    text << "}  // namespace rom_symbol\n";
    std::ofstream out(out_path);
    out << text.str();
    return out ? 0 : fail(std::string("cannot write ") + out_path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "chargen" && argc == 4) return chargen(argv[2], argv[3]);
    if (command == "embed" && argc == 6) return embed(argv[2], argv[3], argv[4], argv[5]);
    if (command == "symbols" && argc >= 5) return symbols(argv[2], argv[3], argv + 4, argc - 4);
    return fail(
        "usage: fwtool chargen ART.txt OUT.bin | fwtool embed NAME SIZE IN.bin OUT.cpp | "
        "fwtool symbols ROM.sym OUT.h NAME...");
}
