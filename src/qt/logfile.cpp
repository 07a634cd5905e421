/*
 * Writes diagnostic text to standard error, holding back lines whose shape equals that of the last
 * complete line. The first line of a run goes out at once; later ones are kept as a count and the
 * newest text until a different line comes, the hold time passes or the log is finished. The tick
 * serves a run after which nothing more arrives. Writing, ticking and finishing share one state.
 */
#include "logfile.h"

#include <cctype>
#include <cstdio>

#include "host.h"

namespace {

// A line with each run of digits as one '#'.
std::string shape_of(std::string_view line) {
    std::string s;
    for (char c : line) {
        const bool digit = std::isdigit(static_cast<unsigned char>(c));
        if (!digit || s.empty() || s.back() != '#') s += digit ? '#' : c;
    }
    return s;
}

std::string summary(LogCollapse& log) {
    std::string out;
    // With three lines held the note counts two, and the third follows in full.
    if (log.held > 1)
        out = "… még " + std::to_string(log.held - 1) + " hasonló sor, a legutóbbi:\n";
    if (log.held > 0) out += log.latest;
    log.held = 0;
    log.latest.clear();
    return out;
}

LogCollapse file_log;

void put(const std::string& text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

int64_t now_ms() {
    return host_counter() / (host_counter_frequency() / 1000);
}

}  // namespace

std::string log_collapse_feed(LogCollapse& log, std::string_view text, int64_t now_ms) {
    std::string out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            // The held run goes out first to keep the order; the cleared shape makes the next
            // complete line start a new run.
            out += summary(log);
            out += text;
            log.mid_line = true;
            log.shape.clear();
            break;
        }
        const std::string_view line = text.substr(0, end + 1);
        text.remove_prefix(end + 1);
        if (log.mid_line) {  // the end of a line begun earlier
            out += line;
            log.mid_line = false;
            continue;
        }
        std::string shape = shape_of(line);
        // A complete line's shape has at least its line end, so an empty shape means there is
        // nothing to compare with.
        if (!log.shape.empty() && shape == log.shape) {
            ++log.held;
            log.latest = line;
            out += log_collapse_due(log, now_ms, false);
            continue;
        }
        out += summary(log);
        out += line;
        log.shape = std::move(shape);
        log.written_ms = now_ms;
    }
    return out;
}

std::string log_collapse_due(LogCollapse& log, int64_t now_ms, bool force) {
    if (log.held == 0 || (!force && now_ms - log.written_ms < kLogHoldMs)) return {};
    log.written_ms = now_ms;
    return summary(log);
}

void log_write(std::string_view text) {
    put(log_collapse_feed(file_log, text, now_ms()));
}

void log_tick() {
    if (file_log.held > 0) put(log_collapse_due(file_log, now_ms(), false));
}

void log_finish() {
    put(log_collapse_due(file_log, now_ms(), true));
    file_log = LogCollapse{};
}
