// zilvart-run's saves when something goes wrong: limits, the tape being read, a
// second runner on the same file, and signals while a WAV is being recorded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A program that keeps the loudspeaker, and so the cassette output, busy.
const std::string kBeeping = "10 BEEP 440,50\n20 GOTO 10\nRUN\n";
// A program of more than a kilobyte, for a recording past a small limit.
std::string long_program() {
    std::string text;
    for (int line = 1; line <= 20; ++line)
        text += std::to_string(line) + " REM " + std::string(50, 'X') + "\n";
    return text;
}

Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct Exit {
    int status = -1;  // exit status, or -1 when killed
    int signal = 0;
    std::string out, err;
};

// A runner started in the background: its output comes through a pipe, its errors
// through a file.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string err_file;
};

class RunSaveTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directory(files_.dir() / "files"); }
    // Where the test's files go; the runner's error output stays out of it.
    std::string path(const std::string& name) const {
        return (files_.dir() / "files" / name).string();
    }

    // `file_blocks` > 0 sets a file-size limit in 512-byte blocks, as `ulimit -f` does.
    Child start(const std::vector<std::string>& args, long file_blocks = 0) {
        int out[2];
        if (pipe(out) != 0) return {};
        const std::string err_file = files_.path("err" + std::to_string(++children));
        const pid_t pid = fork();
        if (pid != 0) {
            close(out[1]);
            return {pid, out[0], err_file};
        }
        dup2(out[1], STDOUT_FILENO);
        if (!freopen(err_file.c_str(), "w", stderr)) _exit(126);
        if (file_blocks > 0) {
            const rlim_t bytes = static_cast<rlim_t>(file_blocks * 512);
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(ZILVART_RUN)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZILVART_RUN, argv.data());
        _exit(127);
    }
    static Exit wait_for(const Child& c) {
        Exit e;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(c.out, buffer, sizeof buffer)) > 0) e.out.append(buffer, n);
        close(c.out);
        int status = 0;
        waitpid(c.pid, &status, 0);
        if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
        const Bytes err = read_bytes(c.err_file);
        e.err.assign(err.begin(), err.end());
        return e;
    }
    Exit run(const std::vector<std::string>& args, long file_blocks = 0) {
        return wait_for(start(args, file_blocks));
    }
    // Waits (at most 20 s) until `p` holds at least `bytes`.
    static bool grows_to(const std::string& p, uintmax_t bytes) {
        for (int i = 0; i < 2000; ++i) {
            std::error_code ec;
            if (fs::file_size(p, ec) >= bytes && !ec) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    Child start_recording(const std::string& wav) {
        return start({"--record-wav", wav, "--type", kBeeping, "--paced", "--seconds", "60"});
    }

    TempDir files_;
    int children = 0;
};

TEST_F(RunSaveTest, SaveZtpWritesTheNameAsGivenAndOnlyWhenTheMachineSaves) {
    EXPECT_EQ(run({"--save-ztp", path("tape"), "--frames", "5"}).status, 0);
    EXPECT_TRUE(fs::is_empty(files_.dir() / "files")) << "no SAVE, no file";
    const Exit e = run({"--save-ztp", path("tape"), "--type", "10 REM\nSAVE \"P\"\n", "--until",
                        "tve", "--screen"});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.out.find("Rögzítve: \"P\""), std::string::npos) << e.out;
    EXPECT_TRUE(fs::exists(path("tape")));
    EXPECT_FALSE(fs::exists(path("tape.ztp")));
}

TEST_F(RunSaveTest, TheTapeBeingReadIsNotASaveTarget) {
    std::ofstream(path("t.ztp")) << "tape";
    // A WAV tape with its header and no samples yet.
    const Bytes wav = {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                       ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x44, 0xAC, 0,   0,   0x44, 0xAC,
                       0,   0,   1,   0,   8,  0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    std::ofstream(path("w.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    const std::vector<std::vector<std::string>> cases = {
        {"--ztp", path("t.ztp"), "--save-ztp", path("t.ztp")},
        {"--save-ztp", path("t.ztp"), "--ztp", path("t.ztp")},
        {"--wav", path("w.wav"), "--record-wav", path("w.wav")},
        {"--ztp", path("t.ztp"), "--record-wav", path("t.ztp")},
        {"--ztp", path("t.ztp"), "--save-snapshot", path("t.ztp")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        const Exit e = run(args);
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find("being read"), std::string::npos) << e.err;
        EXPECT_NE(e.err.find(args[3]), std::string::npos) << e.err;
    }
    EXPECT_EQ(read_bytes(path("t.ztp")), (Bytes{'t', 'a', 'p', 'e'}));
    EXPECT_EQ(read_bytes(path("w.wav")), wav);
}

TEST_F(RunSaveTest, AFifoIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    for (const char* option : {"--save-snapshot", "--screenshot", "--record-wav", "--save-ztp"}) {
        SCOPED_TRACE(option);
        const Exit e = run({option, path("fifo")});  // would block in open for ever
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find("not a regular file"), std::string::npos) << e.err;
    }
}

// The ROM hears that its recording was not stored and says so; the old tape stays.
TEST_F(RunSaveTest, ASaveOverTheSizeLimitSaysNothingWasRecorded) {
    const Bytes old = {1, 2, 3};
    std::ofstream(path("t.ztp"), std::ios::binary).write("\1\2\3", 3);
    const Exit e = run({"--save-ztp", path("t.ztp"), "--type", long_program() + "SAVE \"P\"\n",
                        "--until", "tve", "--screen"},
                       1);
    EXPECT_EQ(e.status, 2);
    EXPECT_NE(e.out.find("Nincs rögzítve"), std::string::npos) << e.out;
    EXPECT_EQ(e.out.find("Rögzítve:"), std::string::npos) << e.out;
    EXPECT_NE(e.err.find("t.ztp"), std::string::npos) << e.err;
    EXPECT_EQ(read_bytes(path("t.ztp")), old);
    EXPECT_FALSE(fs::exists(path("t.ztp.part")));
}

TEST_F(RunSaveTest, SavesCanGoOntoTheAttachedTape) {
    std::ofstream(path("c.ztp")).close();  // a blank cassette
    const Exit e =
        run({"--ztp", path("c.ztp"), "--record-onto-tape", "--type", "10 REM\nSAVE \"A\"\n",
             "--until", "tve: \"A\"", "--type", "SAVE \"B\"\n", "--until", "tve: \"B\""});
    ASSERT_EQ(e.status, 0) << e.err;
    const Exit load =
        run({"--ztp", path("c.ztp"), "--type", "LOAD \"B\"\n", "--until", "Betöltés", "--screen"});
    EXPECT_NE(load.out.find("Átugorva: \"A\""), std::string::npos) << load.out;
    EXPECT_NE(load.out.find("Betöltés: \"B\""), std::string::npos) << load.out;
}

TEST_F(RunSaveTest, ASecondRunnerRecordingTheSameFileIsRefused) {
    const std::string wav = path("same.wav");
    const Child first = start_recording(wav);
    ASSERT_TRUE(grows_to(wav + ".part", 44));
    const Exit second = run({"--record-wav", wav, "--frames", "5"});
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("another program"), std::string::npos) << second.err;
    kill(first.pid, SIGTERM);
    EXPECT_EQ(wait_for(first).signal, SIGTERM);
}

// Stopped by a signal, the runner closes the recording: a valid WAV in its place.
TEST_F(RunSaveTest, ASignalDuringARecordingLeavesAWholeWav) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string wav = path("rec" + std::to_string(sig) + ".wav");
        std::ofstream(wav) << "old";
        const Child c = start_recording(wav);
        ASSERT_TRUE(grows_to(wav + ".part", 44 + 22'050));
        kill(c.pid, sig);
        const Exit e = wait_for(c);
        EXPECT_EQ(e.signal, sig) << e.err;
        const Bytes file = read_bytes(wav);
        ASSERT_GT(file.size(), 44u + 22'050);
        EXPECT_EQ(le32(file, 4), file.size() - 8);
        EXPECT_EQ(le32(file, 40), file.size() - 44);
        EXPECT_FALSE(fs::exists(wav + ".part"));
    }
}

// Killed outright, it leaves the old file and, beside it, the recording with size
// fields that were at most a second behind.
TEST_F(RunSaveTest, AKilledRecorderLeavesTheOldFileAndAValidWavBesideIt) {
    const std::string wav = path("k.wav");
    std::ofstream(wav) << "old";
    const Child c = start_recording(wav);
    ASSERT_TRUE(grows_to(wav + ".part", 44 + 2 * 44'100));
    kill(c.pid, SIGKILL);
    wait_for(c);
    EXPECT_EQ(read_bytes(wav), (Bytes{'o', 'l', 'd'}));
    const Bytes part = read_bytes(wav + ".part");
    const uint32_t data = le32(part, 40);
    EXPECT_EQ(le32(part, 4), data + 36);
    EXPECT_GE(data, 44'100u);
    EXPECT_LE(44 + data, part.size());
    EXPECT_LE(part.size() - (44 + data), 44'100u + 8'192u) << "a second and a buffer behind";
}

}  // namespace
