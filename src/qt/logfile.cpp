#include "logfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host.h"

namespace {

constexpr int kLogNames = 16;  // instances at once that each get a log

std::string log_name(int n) {
    return n == 0 ? "log.txt" : "log-" + std::to_string(n + 1) + ".txt";
}

bool same_file(int a, int b) {
    struct stat sa {
    }, sb{};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Folders the program makes for its state are the user's alone.
void make_private_folders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);  // one that is there stays as it is
        if (slash == std::string::npos) return;
    }
}

// The log at `path` for this run, or -1: it is not a regular file, or another running
// instance holds it. Where locks are not supported the log is appended to instead, so
// that no instance's lines are lost.
int take_log(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (same_file(fd, STDERR_FILENO)) {  // this program's log already: a new run in it
        ::close(fd);
        const bool emptied =
            ::ftruncate(STDERR_FILENO, 0) == 0 && ::lseek(STDERR_FILENO, 0, SEEK_SET) == 0;
        return emptied ? STDERR_FILENO : -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (::ftruncate(fd, 0) == 0) return fd;
    } else if (errno != EWOULDBLOCK) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_APPEND) == 0) return fd;
    }
    ::close(fd);
    return -1;
}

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

std::string log_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // The base directory rules: a relative path there is to be ignored.
    if (state && state[0] == '/') return std::string(state) + "/zilvart";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.local/state/zilvart";
}

std::string log_open() {
    const std::string folder = log_folder();
    make_private_folders(folder);
    std::fflush(stderr);
    for (int n = 0; n < kLogNames; ++n) {
        const std::string path = folder + "/" + log_name(n);
        const int fd = take_log(path);
        if (fd < 0) continue;
        if (fd != STDERR_FILENO) {
            ::dup2(fd, STDERR_FILENO);  // the lock goes with it
            ::close(fd);
        }
        return path;
    }
    return {};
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
