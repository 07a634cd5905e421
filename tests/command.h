// The command-line programs as a user runs them: through the shell, arguments quoted,
// the output read whole and the exit status told apart from a signal.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

struct CommandResult {
    int status = -1;  // the exit status; -1 when the program could not run or was killed
    std::string out;
};

inline std::string shell_quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `redirect` is shell text after the arguments, such as " 2>&1".
inline CommandResult run_command(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& redirect) {
    std::string command = shell_quote(program);
    for (const auto& a : args) command += " " + shell_quote(a);
    command += redirect;
    CommandResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
