// Every writer against the faults a disk and its users bring: a full file system, a
// file-size limit, a device, a FIFO, a read-only folder and a second program writing
// the same file. Each time the old file stays byte for byte, the failure is
// reported, and no new file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_io.h"
#include "frame.h"
#include "headless.h"
#include "memory.h"
#include "screenshot.h"
#include "snapshot.h"
#include "tape.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// A writer writes more than 8 KB (the limits below) to `path` and says whether it
// believes it succeeded.
struct Writer {
    const char* name;
    std::function<bool(const std::string&)> write;
};

bool save_tape_image(const std::string& path) {
    tape_set_save_file(path);
    tape_save_header();
    for (int i = 0; i < 20'000; ++i) tape_save_byte(static_cast<uint8_t>(i));
    const bool stored = tape_save_end() == 1;
    tape_set_save_file({});
    tape_detach_ztp();  // the recorder keeps what it recorded; the next writer aims at it
    return stored;
}

bool record_wav(const std::string& path) {
    machine.z80_state.t_states = 0;
    tape_create_wav(path, 44'100);
    if (!tape_press_play()) tape_press_play();
    tape_save_wav(3'000'000, 1);  // one emulated second: 44 100 samples
    tape_press_play();
    tape_close_wav();
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 44 + 44'100;
}

const Writer kWriters[] = {
    {"snapshot", [](const std::string& p) { return snapshot_save(p, machine) == 1; }},
    {"memory image", [](const std::string& p) { return memory_save_bin(p, 0, 0x10000) == 1; }},
    {"screenshot", [](const std::string& p) { return save_bitmap_to(p) == 1; }},
    {"tape image", save_tape_image},
    {"WAV recording", record_wav},
};

class SaveFaultTest : public MachineFileTest {
  protected:
    void SetUp() override {
        MachineFileTest::SetUp();
        std::signal(SIGXFSZ, SIG_IGN);  // as the programs do
    }
    void TearDown() override {
        std::signal(SIGXFSZ, SIG_DFL);
        MachineFileTest::TearDown();
    }

    // Runs every writer onto `target` (an old file first where `old` is set) and checks
    // the outcome: refused or failed, reported with `error`, the old file kept and
    // nothing else in `folder`.
    void each_writer_fails(const std::string& target, SaveError error, bool old,
                           const std::function<void()>& arm = {},
                           const std::function<void()>& disarm = {},
                           const std::string& also_there = {}, const std::string& reason = {}) {
        const fs::path folder = fs::path(target).parent_path();
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(w.name);
            if (old) write_file(target, kOld);
            save_failures_take();
            if (arm) arm();
            const bool believed = w.write(target);
            if (disarm) disarm();
            EXPECT_FALSE(believed);
            const auto failures = save_failures_take();
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].error, error);
            EXPECT_NE(save_failure_line(failures[0]).find(fs::path(target).filename().string()),
                      std::string::npos);
            if (!reason.empty()) {
                EXPECT_EQ(failures[0].reason, reason);
            }
            if (old) {
                EXPECT_EQ(read_file(target), kOld);
            }
            for (const auto& e : fs::directory_iterator(folder)) {
                if (e.path().string() != also_there) {
                    EXPECT_EQ(e.path().string(), target) << "left behind";
                }
            }
        }
    }
};

// The limit a shell's `ulimit -f` sets; the writes past it fail with EFBIG.
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
};

TEST_F(SaveFaultTest, AFileSizeLimitKeepsTheOldFile) {
    std::unique_ptr<FileSizeLimit> limit;
    each_writer_fails(
        path("target"), SaveError::Failed, true,
        [&] { limit = std::make_unique<FileSizeLimit>(8192); }, [&] { limit.reset(); }, {},
        std::strerror(EFBIG));
}

struct SmallFileSystem {
    std::string at;
    bool mounted = false;
    explicit SmallFileSystem(std::string folder) : at(std::move(folder)) {
        fs::create_directories(at);
        mounted = geteuid() == 0 && mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted) umount(at.c_str());
    }
};

TEST_F(SaveFaultTest, AFullFileSystemKeepsTheOldFile) {
    const SmallFileSystem small(path("small"));
    if (!small.mounted)
        GTEST_SKIP() << "a small file system needs root and mount; the file-size limit "
                        "stands in for it";
    each_writer_fails(small.at + "/target", SaveError::Failed, true);
}

TEST_F(SaveFaultTest, ADeviceAFifoAndAFolderAreRefusedBeforeAnythingIsOpened) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directories(path("folder"));
    for (const std::string& target : {std::string("/dev/full"), path("fifo"), path("folder")}) {
        SCOPED_TRACE(target);
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(w.name);
            EXPECT_FALSE(w.write(target));  // a FIFO opened for writing would block here
            const auto failures = save_failures_take();
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].error, SaveError::NotRegular);
        }
    }
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_empty(path("folder")));
    EXPECT_EQ(std::distance(fs::directory_iterator(files_.dir()), fs::directory_iterator{}), 2);
}

TEST_F(SaveFaultTest, AReadOnlyFolderKeepsTheOldFile) {
    const std::string folder = path("ro");
    fs::create_directories(folder);
    write_file(folder + "/target", kOld);
    chmod(folder.c_str(), 0555);
    const bool writable = access(folder.c_str(), W_OK) == 0;
    if (writable) {
        chmod(folder.c_str(), 0755);
        GTEST_SKIP() << "running as root, which writes a read-only folder anyway";
    }
    each_writer_fails(folder + "/target", SaveError::Failed, false);
    EXPECT_EQ(read_file(folder + "/target"), kOld);
    chmod(folder.c_str(), 0755);
}

// A second program holds the file: a child process that has begun the same save.
TEST_F(SaveFaultTest, AFileAnotherProgramIsWritingIsRefused) {
    const std::string target = path("target");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Saving s;
        const char ok = save_begin(s, target) ? 1 : 0;
        [[maybe_unused]] const ssize_t n = write(ready[1], &ok, 1);
        pause();  // holds the lock until killed
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    each_writer_fails(target, SaveError::Locked, true, {}, {}, target + ".part");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    // Once it is gone its lock is free, and the new file it left is taken over.
    EXPECT_EQ(snapshot_save(target, machine), 1);
    EXPECT_EQ(fs::file_size(target), kSnapshotSize);
    EXPECT_FALSE(fs::exists(target + ".part"));
}

TEST_F(SaveFaultTest, TheTapeBeingReadIsRefusedByEveryWriterAndNamed) {
    const std::string tape = path("reading.ztp");
    write_file(tape, kOld);
    tape_attach_ztp(tape);
    for (const Writer& w : kWriters) {
        if (std::string(w.name) == "tape image") continue;  // its save header detaches
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(w.write(tape));
        const auto failures = save_failures_take();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].error, SaveError::BeingRead);
        EXPECT_NE(save_failure_text(failures[0]).find("reading.ztp"), std::string::npos);
        EXPECT_EQ(read_file(tape), kOld);
        EXPECT_EQ(tape_load_byte(), 'o') << "the tape is still attached";
        tape_rewind();
    }
}

// A file kept private (or shared with a group) stays so after every writer saves over it,
// though a new file would be made under the usual umask.
TEST_F(SaveFaultTest, ASaveOverAFileKeepsItsMode) {
    const mode_t saved_umask = umask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}}) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + " over mode " + std::to_string(mode));
            const std::string target = path("kept");
            write_file(target, kOld);
            ASSERT_EQ(chmod(target.c_str(), mode), 0);
            EXPECT_TRUE(w.write(target));
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            EXPECT_NE(read_file(target), kOld);
            fs::remove(target);
        }
    }
    umask(saved_umask);
}

TEST_F(SaveFaultTest, ASaveThroughALinkReplacesTheFileItPointsAt) {
    write_file(path("real"), kOld);
    fs::create_symlink(path("real"), path("link"));
    EXPECT_EQ(memory_save_bin(path("link"), 0x4000, 3), 1);
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(fs::file_size(path("real")), 3u);
}

// The writer's own steps failing, one at a time, as a disk or a network file system
// may make them fail: each is reported with its reason and keeps the old file, and the
// new file goes. A file system without locks still takes the save.
TEST_F(SaveFaultTest, EachStepOfTheWriterThatFailsIsReported) {
    struct Case {
        FileFault fault;
        int error;
        const char* reason;
    };
    const Case cases[] = {
        {FileFault::Chmod, EPERM, "Operation not permitted"},
        {FileFault::Close, EIO, "Input/output error"},
        {FileFault::Lock, EIO, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        each_writer_fails(
            path("target"), SaveError::Failed, true, [&] { file_io_inject(c.fault, c.error); },
            [&] { file_io_inject(c.fault, 0); }, {}, c.reason);
    }
}

TEST_F(SaveFaultTest, WithoutLocksTheSaveStillWorks) {
    for (const int error : {ENOLCK, EOPNOTSUPP, EINVAL}) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + " " + std::strerror(error));
            write_file(path("target"), kOld);
            file_io_inject(FileFault::Lock, error);
            EXPECT_TRUE(w.write(path("target")));
            file_io_inject(FileFault::Lock, 0);
            EXPECT_TRUE(save_failures_take().empty());
            EXPECT_NE(read_file(path("target")), kOld);
            EXPECT_FALSE(fs::exists(path("target.part")));
        }
    }
}

// After the rename the new file is in place, but only the folder's sync puts the rename
// on the disk: its failure is the save's too.
TEST_F(SaveFaultTest, AFolderThatIsNotSyncedAfterTheRenameIsReported) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        write_file(path("target"), kOld);
        save_failures_take();
        file_io_inject(FileFault::FolderSync, EIO);
        w.write(path("target"));  // the WAV writer sees its file there
        file_io_inject(FileFault::FolderSync, 0);
        const auto failures = save_failures_take();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(save_failure_line(failures[0]),
                  "cannot save " + path("target") +
                      ": the new file is in place, but its folder did not reach the disk: "
                      "Input/output error");
        EXPECT_FALSE(fs::exists(path("target.part")));
    }
}

// A folder left as NAME.part is what stands in the way, and the message says so.
TEST_F(SaveFaultTest, AStaleFolderInTheNewFilesPlaceIsNamed) {
    fs::create_directory(path("target.part"));
    each_writer_fails(path("target"), SaveError::NotRegular, true, {}, {}, path("target.part"));
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        w.write(path("target"));
        const auto failures = save_failures_take();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(save_failure_line(failures[0]),
                  "cannot save " + path("target.part") + ": it is not a regular file");
    }
    EXPECT_TRUE(fs::is_directory(path("target.part")));
}

// A save begun before the same file was attached as the tape would pull the tape from
// under its reader when it commits: it is refused then, and the tape stays.
TEST_F(SaveFaultTest, ASaveBegunBeforeItsFileWasAttachedAsTheTapeIsRefused) {
    const std::string tape = path("tape.ztp");
    write_file(tape, kOld);
    Saving trace;
    ASSERT_TRUE(save_begin(trace, tape));
    save_write(trace, "trace line\n", 11);
    tape_attach_ztp(tape);
    EXPECT_FALSE(save_commit(trace));
    auto failures = save_failures_take();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(save_failure_line(failures[0]),
              "cannot save " + tape + ": it is the tape being read");
    EXPECT_EQ(read_file(tape), kOld);
    EXPECT_FALSE(fs::exists(tape + ".part"));
    tape_detach_ztp();

    tape_create_wav(tape, 44'100);
    tape_attach_ztp(tape);
    tape_close_wav();
    failures = save_failures_take();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, SaveError::BeingRead);
    EXPECT_EQ(read_file(tape), kOld);
    tape_detach_ztp();
}

// Recording onto the attached tape: a failure at any step is one report, the tape keeps
// what it held, and it stays attached.
TEST_F(SaveFaultTest, ARecordingOntoTheAttachedTapeThatFailsIsReportedOnce) {
    const std::string tape = path("tape.ztp");
    struct Case {
        const char* name;
        std::function<void()> arm, disarm;
    };
    std::unique_ptr<FileSizeLimit> limit;
    const Case cases[] = {
        {"file-size limit", [&] { limit = std::make_unique<FileSizeLimit>(4096); },
         [&] { limit.reset(); }},
        {"close", [] { file_io_inject(FileFault::Close, EIO); },
         [] { file_io_inject(FileFault::Close, 0); }},
        {"start", [] { file_io_inject(FileFault::Chmod, EPERM); },
         [] { file_io_inject(FileFault::Chmod, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(tape, kOld);
        tape_attach_ztp(tape);
        tape_set_record_onto_attached(true);
        save_failures_take();
        c.arm();
        tape_save_header();
        for (int i = 0; i < 20'000; ++i) tape_save_byte(static_cast<uint8_t>(i));
        EXPECT_EQ(tape_save_end(), 0);
        c.disarm();
        EXPECT_EQ(save_failures_take().size(), 1u);
        EXPECT_EQ(read_file(tape), kOld);
        EXPECT_FALSE(fs::exists(tape + ".part"));
        tape_set_record_onto_attached(false);
        tape_detach_ztp();
    }
}

}  // namespace
