// The diagnostic log with repeated lines collapsed: a run of lines that differ only in
// their numbers keeps its first line and its latest, with the count of those between,
// so that a fault repeated every frame cannot fill the disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct LogCollapse {
    std::string shape;   // the last complete line with its digits masked
    std::string latest;  // the latest line of the run not yet written
    int held = 0;        // lines of the run not yet written
    int64_t written_ms = 0;
    bool mid_line = false;  // text without its line end has gone out
};

// Longest a held run waits before its count and latest line are written.
inline constexpr int64_t kLogHoldMs = 1000;

// The text to write for `text` arriving at `now_ms`. Text short of a line end goes out
// at once and takes no part in collapsing.
std::string log_collapse_feed(LogCollapse& log, std::string_view text, int64_t now_ms);
// What a held run owes the file: its count and latest line, once due or when `force`.
std::string log_collapse_due(LogCollapse& log, int64_t now_ms, bool force);

// Standard error onto the log file: log.txt in the program's folder of the XDG state
// folder ($XDG_STATE_HOME/zilvart, at first ~/.local/state/zilvart). Each run starts
// an empty log; a log that another running instance holds is left to it, and this one
// takes log-2.txt, log-3.txt and so on. The path taken, empty when none could be (the
// diagnostics are lost then, and the program runs on).
std::string log_open();
// The folder the log goes into.
std::string log_folder();

// The program's log file.
void log_write(std::string_view text);
// Writes a held run that has waited long enough; cheap when none is held.
void log_tick();
// Everything held written out, before the program ends.
void log_finish();
