// What both programs say about their command lines: the help text, the version, and the
// manual page's and the shell completion's rows made from the same option table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// One option as the user reads it. `argument` names its values, one word each
// ("FROM[-TO] FILE" takes two); a word ending in FILE is a path.
struct OptionText {
    std::string_view name;             // "--frames"
    std::string_view argument;         // "N", or empty for none
    std::string_view help;             // one paragraph; wrapped where it is shown
    std::string_view short_name = {};  // "-h", or empty
};

// The words of an option's argument: "FROM[-TO] FILE" gives two.
std::vector<std::string_view> argument_words(std::string_view argument);
bool is_file_word(std::string_view word);

// The option rows of --help: names and arguments, the paragraphs wrapped beside them.
std::string options_help(std::span<const OptionText> options);

// "NAME VERSION" and the licence, for --version.
std::string version_text(std::string_view program);
std::string_view program_version();

// The build's tool for the manual page and the shell completion of a program with
// these options: `TOOL man TEMPLATE OUT` writes TEMPLATE with @OPTIONS@ and @VERSION@
// filled in; `TOOL completion OUT` writes a bash completion script. The exit status.
int write_program_docs(int argc, char** argv, std::string_view program,
                       std::span<const OptionText> options);

// The manual page's OPTIONS rows in roff.
std::string options_man(std::span<const OptionText> options);
// Text as roff takes it: backslashes doubled, a leading dot or quote made harmless,
// hyphens of options made minus signs.
std::string roff_escape(std::string_view text);
// A bash completion script for `program`: the option names, the files of FILE values and
// the choices of a value written as A|B.
std::string bash_completion(std::string_view program, std::span<const OptionText> options);
