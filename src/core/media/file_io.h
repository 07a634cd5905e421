// Host files for the machine's file formats: closed when they go out of scope.
//
// Every file the program writes is saved the same way: into a new file beside the
// target (NAME.part), locked against other programs while it is written, flushed
// to the disk and renamed into place only when complete. A failure removes the new
// file and leaves the old one as it was; it is logged and kept for the front end
// to report (save_failures_take).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// fopen with `mode`. An empty path is refused, and so is anything but a regular file
// for reading: a directory "opens" on some systems and then reads as nothing.
File open_file(const std::string& path, const char* mode);
// The file opens for reading, by the same rule.
bool file_readable(const std::string& path);

// A whole file read into `out`, at most `limit` bytes. Anything but a regular file is
// refused without waiting on it (a FIFO, a device such as /dev/zero, a folder).
enum class ReadResult { Done, NotRegular, TooLarge, Failed };
ReadResult read_whole_file(const std::string& path, size_t limit, std::string& out);

// Why a save did not happen.
enum class SaveError {
    None,
    NotRegular,  // the target is a directory, a device, a FIFO or a dangling link
    BeingRead,   // the target is the tape being read
    Locked,      // another program is writing the same file
    Failed,      // creating, writing, flushing or renaming went wrong
};

struct SaveFailure {
    SaveError error = SaveError::None;
    std::string path;
    std::string reason;  // the system's words for a Failed save
};

// The user's words: the message box of the desktop.
std::string save_failure_text(const SaveFailure& f);
// One line for the log and the runner: "cannot save PATH: reason".
std::string save_failure_line(const SaveFailure& f);

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int d) : fd(d) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Descriptor& operator=(Descriptor&& o) noexcept;
    ~Descriptor();
    // Closes it now; the close's own result (0, or -1 with errno set).
    int close();
};

// A save in progress: the new file is `part`, written through `file`. `lock` holds the
// lock on it from the start to the rename, also after `file` has been closed.
struct Saving {
    std::string target;
    std::string part;
    File file;
    Descriptor lock;
    SaveFailure failure;
    bool quiet = false;      // a failure stays in `failure`: not logged, not kept for the host
    bool onto_read = false;  // the target may be a file being read (a tape recorded onto)
    Saving() = default;
    Saving(const Saving&) = delete;
    Saving& operator=(const Saving&) = delete;
    Saving(Saving&&) = default;
    Saving& operator=(Saving&&) = default;
    ~Saving();
};

enum class SaveStart {
    Empty,       // the new file starts empty
    OldContent,  // ... with what the target holds now (appending)
};

// Nothing is opened: would a save to `path` be refused at once? `allow_read`
// lets the file being read be the target (a recording appended to it).
SaveFailure save_check(const std::string& path, bool allow_read = false);
// Starts a save; false (and the failure reported) when it is refused or the new file
// cannot be made.
bool save_begin(Saving& s, const std::string& path, SaveStart start = SaveStart::Empty,
                bool allow_read = false);
// Writes at the current position; the first failure sticks.
bool save_write(Saving& s, const void* data, size_t size);
// Flush, sync, rename into place. On failure the new file goes and it is reported.
bool save_commit(Saving& s);
// The new file goes, the target stays as it was; nothing is reported.
void save_abandon(Saving& s);
// A whole file in one go.
bool save_file(const std::string& path, const void* data, size_t size);

// Failures reported since the last call, oldest first.
std::vector<SaveFailure> save_failures_take();
// Logs a failure and keeps it for save_failures_take.
void save_report(const SaveFailure& f);

// The files open for reading that no save may replace: the attached tape image and
// the WAV tape being played. nullptr clears the slot.
enum class ReadSlot { TapeImage, WavTape };
void file_io_reading(ReadSlot slot, std::FILE* f, const std::string& path);
// True when both paths name one existing file.
bool same_file(const std::string& a, const std::string& b);

// Test control: the next call of a kind the writer makes fails with `error` (0 takes
// the fault back): the lock on NAME.part, keeping the old file's mode, closing the new
// file, syncing the folder after the rename.
enum class FileFault { Lock, Chmod, Close, FolderSync };
void file_io_inject(FileFault call, int error);
