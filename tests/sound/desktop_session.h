// Programs started by the desktop tests: tools found on the PATH, children in process
// groups of their own, an X server of our own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace desktop_session {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline std::string find_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        at = end + 1;
    }
    return {};
}

inline std::string read_text(const fs::path& path, size_t from = 0) {
    std::ifstream f(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(f), {}};
    return from < text.size() ? text.substr(from) : std::string{};
}

// A child process in a process group of its own, which is ended with everything it
// started when the object goes, and also when this test process dies.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    bool start(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
               const fs::path& dir = {}, int keep_fd = -1) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
            const int in = ::open("/dev/null", O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0) ::_exit(126);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keep_fd) ::close(fd);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid_ < 0) return false;
        ::setpgid(pid_, pid_);
        return true;
    }

    bool running() {
        if (pid_ <= 0) return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            pid_ = -1;
            return false;
        }
        return true;
    }

    // The exit code once the process has ended within the time, else nothing.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        for (const auto until = Clock::now() + limit; running();) {
            if (Clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
        if (!ended_) return std::nullopt;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }

    void stop() {
        if (pid_ > 0) ::kill(-pid_, SIGTERM);
        if (!wait(3s) && pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// The work folder of one run: runtime paths, logs, the recording.
struct Place {
    fs::path root, run, home, work;
    int serial = 0;

    // A short program run to its end within the time; its standard output, or nothing
    // when it failed or took too long.
    std::optional<std::string> tool(const std::vector<std::string>& args,
                                    std::chrono::milliseconds limit = 10s) {
        const fs::path out = root / ("tool" + std::to_string(++serial) + ".out");
        Child c;
        if (!c.start(args, out, root / "tool.err")) return std::nullopt;
        const auto code = c.wait(limit);
        if (code != 0) return std::nullopt;
        return read_text(out);
    }
};

// An X server of our own on a display number it picks itself; its output goes into
// xvfb.out and xvfb.err in `logs`.
inline std::optional<std::string> start_xvfb(Child& x, const std::string& program,
                                             const fs::path& logs) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const bool started = x.start({program, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                  "800x600x24", "-nolisten", "tcp", "-noreset"},
                                 logs / "xvfb.out", logs / "xvfb.err", {}, fds[1]);
    ::close(fds[1]);
    std::string number;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    for (const auto until = Clock::now() + 20s; started && Clock::now() < until && x.running();) {
        char c;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n == 1 && c == '\n') break;
        if (n == 1) number += c;
        if (n == 0) break;
        if (n < 0) std::this_thread::sleep_for(10ms);
    }
    ::close(fds[0]);
    if (number.empty()) return std::nullopt;
    return ":" + number;
}

}  // namespace desktop_session
