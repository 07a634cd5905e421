#include "command_line.h"

#include <algorithm>

namespace {

constexpr size_t kWidth = 80;
constexpr size_t kHelpColumn = 25;

// Columns as the terminal shows them: UTF-8's continuation bytes take none.
size_t columns(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string option_label(const OptionText& o) {
    std::string label = o.short_name.empty() ? "    " : std::string(o.short_name) + ", ";
    label += o.name;
    if (!o.argument.empty()) label += " " + std::string(o.argument);
    return label;
}

// `text` wrapped into lines from column `indent` to kWidth; the first line starts at
// `column` (already taken by what stands before it).
void wrap(std::string& out, std::string_view text, size_t column, size_t indent) {
    bool first_word = true;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!first_word && column + 1 + columns(word) > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first_word) {
            out += ' ';
            ++column;
        }
        out += word;
        column += columns(word);
        first_word = false;
    }
    out += '\n';
}

}  // namespace

std::vector<std::string_view> argument_words(std::string_view argument) {
    std::vector<std::string_view> words;
    for (size_t start = 0; start < argument.size();) {
        const size_t end = std::min(argument.find(' ', start), argument.size());
        if (end > start) words.push_back(argument.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool is_file_word(std::string_view word) {
    return word.starts_with("FILE");
}

std::string options_help(std::span<const OptionText> options) {
    std::string out;
    for (const OptionText& o : options) {
        const std::string label = "  " + option_label(o);
        out += label;
        size_t column = columns(label);
        if (column + 1 >= kHelpColumn) {
            out += "\n";
            column = 0;
        }
        out += std::string(kHelpColumn - column, ' ');
        wrap(out, o.help, kHelpColumn, kHelpColumn);
    }
    return out;
}

std::string_view program_version() {
    return ZILVART_VERSION;
}

std::string version_text(std::string_view program) {
    return std::string(program) + " " + std::string(program_version()) +
           "\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string roff_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A line starting with a dot or an apostrophe would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string options_man(std::span<const OptionText> options) {
    std::string out;
    for (const OptionText& o : options) {
        out += ".TP\n";
        if (!o.short_name.empty()) out += "\\fB" + roff_escape(o.short_name) + "\\fR, ";
        out += "\\fB" + roff_escape(o.name) + "\\fR";
        if (!o.argument.empty()) out += " \\fI" + roff_escape(o.argument) + "\\fR";
        out += "\n" + roff_escape(o.help) + "\n";
    }
    return out;
}
