/*
 * Turns one option table into --help text, manual page rows and a bash completion script. The text
 * builders return whole strings and keep no state between calls. write_program_docs chooses the
 * manual page or the completion by its arguments, builds the complete text in memory and only then
 * opens the output, so a bad usage or an unreadable template leaves an existing output file
 * untouched.
 */
#include "command_line.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kWidth = 80;
// Help paragraphs run from column 25 up to kWidth, which leaves 55 columns for their words.
constexpr size_t kHelpColumn = 25;

// Columns as the terminal shows them: UTF-8's continuation bytes take none.
size_t columns(std::string_view text) {
    // Counts the bytes that are not of the form 10xxxxxx: "é" is stored as 0xC3 0xA9, and only the
    // first of them counts.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string option_label(const OptionText& o) {
    // Four spaces are as wide as "-h, ", so long names line up whether or not an option has a
    // short one.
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
        // Without another space find gives npos, the largest size_t, and min turns it into the
        // text's end; start then passes the size and the loop stops.
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        // Runs of spaces give empty words; skipping them leaves one space between words in the
        // output.
        if (word.empty()) continue;
        // The 1 is the space before the word. At column 74 a word of 5 still fits, ending at 80,
        // while one of 6 goes to the next line. The first word is exempt, so an overlong one does
        // not leave an empty line before it.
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

// The words are views into `argument`, so its characters must outlive the result. Repeated spaces
// yield no empty words.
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
        // A label of 24 columns or more puts its help on the next line; one of 23 still gets two
        // spaces. Setting the column to 0 also keeps the unsigned subtraction below from wrapping
        // round.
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

// "--frames" becomes "\-\-frames", and a backslash becomes \e, which roff prints as a backslash.
// The \& guard goes in after the loop, as its own backslash must not be escaped.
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
        // .TP takes the whole next line as the item's tag, so both names and the argument have to
        // stay on one line, with the help on the line after.
        out += ".TP\n";
        if (!o.short_name.empty()) out += "\\fB" + roff_escape(o.short_name) + "\\fR, ";
        out += "\\fB" + roff_escape(o.name) + "\\fR";
        if (!o.argument.empty()) out += " \\fI" + roff_escape(o.argument) + "\\fR";
        out += "\n" + roff_escape(o.help) + "\n";
    }
    return out;
}

namespace {

// "16|64" gives its choices; a word with brackets or other signs is no list of them.
std::vector<std::string_view> choices_of(std::string_view word) {
    if (word.find('|') == std::string_view::npos ||
        word.find_first_of("[]()<>,:") != std::string_view::npos)
        return {};
    std::vector<std::string_view> out;
    // The loop also runs at start == size, so that a closing bar gives an empty last choice. For
    // "16|64" start goes 0, 3, 6 and the loop ends after two choices.
    for (size_t start = 0; start <= word.size();) {
        const size_t end = std::min(word.find('|', start), word.size());
        out.push_back(word.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void add_word(std::string& list, std::string_view word, char between = ' ') {
    if (!list.empty()) list += between;
    list += word;
}

// Hyphens become underscores for the shell function's name: "a-b" gives "_a_b".
std::string shell_name(std::string_view program) {
    std::string name = "_";
    for (const char c : program) name += c == '-' ? '_' : c;
    return name;
}

}  // namespace

// One pass over the options gathers three lists: the names to offer, a case branch for each option
// that takes a value, and the options whose second value is a file. The script text is then put
// together around them.
std::string bash_completion(std::string_view program, std::span<const OptionText> options) {
    std::string names, cases, second_file;
    for (const OptionText& o : options) {
        add_word(names, o.name);
        if (!o.short_name.empty()) add_word(names, o.short_name);
        const std::vector<std::string_view> words = argument_words(o.argument);
        // An option without a value gets no branch, so the word after it is completed as an option
        // name again.
        if (words.empty()) continue;
        // For a free value such as N the script only returns: it offers nothing, rather than
        // option names where a value belongs.
        std::string action = "return";
        if (is_file_word(words[0])) {
            action = "_filedir; return";
        } else if (const auto choices = choices_of(words[0]); !choices.empty()) {
            std::string list;
            for (const std::string_view c : choices) add_word(list, c);
            action = "COMPREPLY=($(compgen -W '" + list + "' -- \"$cur\")); return";
        }
        cases += "        " + std::string(o.name) + ") " + action + " ;;\n";
        // While the second value is typed, $prev holds the first one and the option stands two
        // words back, so these options need a case of their own.
        if (words.size() > 1 && is_file_word(words[1])) add_word(second_file, o.name, '|');
    }
    const std::string function = shell_name(program);
    std::string out = "# bash completion for " + std::string(program) +
                      "                    -*- shell-script -*-\n\n" + function +
                      "()\n{\n    local cur prev words cword split\n"
                      "    _init_completion -s || return\n\n"
                      "    case $prev in\n" +
                      cases + "    esac\n    $split && return\n";
    // With no such option the pattern would be empty, which is a syntax error in a bash case.
    if (!second_file.empty())
        out += "    case ${words[cword - 2]} in\n        " + second_file +
               ") _filedir; return ;;\n    esac\n";
    out +=
        "\n    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W '" +
        names +
        "' -- \"$cur\"))\n"
        "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
        "    fi\n"
        "} &&\n    complete -F " +
        function + " " + std::string(program) + "\n\n# ex: filetype=sh\n";
    return out;
}

int write_program_docs(int argc, char** argv, std::string_view program,
                       std::span<const OptionText> options) {
    const auto fail = [&](const std::string& why) {
        // A string_view need not end in a null byte, hence the explicit length.
        std::fprintf(stderr, "%.*s docs: %s\n", static_cast<int>(program.size()), program.data(),
                     why.c_str());
        return 1;
    };
    // The program's own name is left out, so "man TEMPLATE OUT" counts as three arguments. OUT is
    // the last one in both forms.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string text;
    if (args.size() == 3 && args[0] == "man") {
        std::FILE* in = std::fopen(args[1].c_str(), "rb");
        if (!in) return fail("cannot read " + args[1]);
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
        std::fclose(in);
        // The search goes on behind the inserted text, so a mark inside a replacement is not
        // filled again by the same call and the loop ends.
        const auto fill = [&text](std::string_view mark, const std::string& with) {
            for (size_t at = text.find(mark); at != std::string::npos;
                 at = text.find(mark, at + with.size()))
                text.replace(at, mark.size(), with);
        };
        std::string rows = options_man(options);
        // options_man ends each row with a line end, so there is one to remove as long as the
        // table has at least one option.
        rows.pop_back();  // the template's line end follows
        fill("@OPTIONS@", rows);
        // Filled after the rows, so an @VERSION@ within an option's help is replaced too.
        fill("@VERSION@", std::string(program_version()));
    } else if (args.size() == 2 && args[0] == "completion") {
        text = bash_completion(program, options);
    } else {
        return fail("usage: man TEMPLATE OUT | completion OUT");
    }
    const std::string& out_path = args.back();
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    if (!out) return fail("cannot write " + out_path);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Buffered bytes may reach the disk only in fclose, so its result counts as well. It stands
    // first in the condition so that the file is closed even after a short write.
    if (std::fclose(out) != 0 || !written) return fail("cannot write " + out_path);
    return 0;
}
