#include "file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartSuffix = ".part";
constexpr int kLockTries = 3;

struct ReadFile {
    bool open = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
};

struct FileIo {
    std::array<ReadFile, 2> reading;
    std::vector<SaveFailure> failures;
    std::array<int, 4> faults{};  // by FileFault: the error the next such call gives
};

FileIo io;

SaveFailure failure(SaveError e, const std::string& path, std::string reason = {}) {
    return {e, path, std::move(reason)};
}
SaveFailure system_failure(const std::string& path, int err) {
    return failure(SaveError::Failed, path, std::strerror(err));
}

// A link is saved through: the file it points at is replaced, the link stays.
bool resolve_target(const std::string& path, std::string& target, SaveFailure& f) {
    std::error_code ec;
    target = path;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return true;
    const fs::path real = fs::canonical(path, ec);
    if (ec) {
        f = failure(SaveError::NotRegular, path);
        return false;
    }
    target = real.string();
    return true;
}

std::string folder_of(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

SaveFailure check_target(const std::string& path, const std::string& target, bool allow_read) {
    if (path.empty()) return failure(SaveError::NotRegular, path);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return failure(SaveError::NotRegular, path);
        // The rename would replace it even so: a file the user made read-only stays.
        if (::access(target.c_str(), W_OK) != 0) return system_failure(path, errno);
        for (const ReadFile& r : io.reading)
            if (!allow_read && r.open && r.dev == st.st_dev && r.ino == st.st_ino)
                return failure(SaveError::BeingRead, r.path);
    } else if (errno != ENOENT) {
        return system_failure(path, errno);
    }
    return {};
}

// A fault injected for the next call of this kind, taken once.
int injected(FileFault call) {
    return std::exchange(io.faults[static_cast<size_t>(call)], 0);
}
// The system call's result, or -1 with errno set by an injected fault.
int checked(FileFault call, int result) {
    if (const int err = injected(call); err != 0) {
        errno = err;
        return -1;
    }
    return result;
}

// File systems without flock (some network and FUSE ones) answer these: the save goes
// on without the lock rather than never at all.
bool lock_unsupported(int err) {
    return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL;
}

// Opens NAME.part and takes its lock. Another program that opened the same name just
// before it was renamed into place holds the target's inode, so the name is checked
// to still lead to the locked file. A NAME.part this call made and could not use is
// taken away again; one found there is left to its owner.
int open_locked_part(const std::string& part, const std::string& path, SaveFailure& f) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int tries = 0; tries < kLockTries; ++tries) {
        bool made = true;
        int fd = ::open(part.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(part.c_str(), kFlags);
        }
        if (fd < 0) {
            // A folder, a link or a FIFO without a reader in the new file's place.
            const bool in_the_way = errno == EISDIR || errno == ELOOP || errno == ENXIO;
            f = in_the_way ? failure(SaveError::NotRegular, part) : system_failure(path, errno);
            return -1;
        }
        const auto give_up = [&](SaveFailure why) {
            if (made) ::unlink(part.c_str());
            ::close(fd);
            f = std::move(why);
            return -1;
        };
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode))
            return give_up(failure(SaveError::NotRegular, part));
        if (checked(FileFault::Lock, ::flock(fd, LOCK_EX | LOCK_NB)) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK) {
                ::close(fd);
                f = failure(SaveError::Locked, path);
                return -1;
            }
            if (!lock_unsupported(err)) return give_up(system_failure(path, err));
        }
        if (::stat(part.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            return fd;
        }
        ::close(fd);
    }
    f = failure(SaveError::Locked, path);
    return -1;
}

bool copy_old_content(std::FILE* to, const std::string& target) {
    File from(std::fopen(target.c_str(), "rb"));
    if (!from) return errno == ENOENT;
    std::array<char, 16384> buffer;
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), from.get())) > 0)
        if (std::fwrite(buffer.data(), 1, n, to) != n) return false;
    return !std::ferror(from.get());
}

// The rename is on the disk only once the folder is; 0 or the error.
int sync_folder(const std::string& target) {
    const int fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int synced = checked(FileFault::FolderSync, ::fsync(fd));
    const int err = synced == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder at all; that is no failure of the save.
    return err == EINVAL || err == EROFS ? 0 : err;
}

bool fail(Saving& s, int err) {
    if (s.failure.error == SaveError::None) s.failure = system_failure(s.target, err);
    return false;
}

void report_for(Saving& s, const SaveFailure& f) {
    s.failure = f;
    if (!s.quiet) save_report(f);
}

// A tape attached since the save began is read from the target: the rename would
// pull it from under the reader.
SaveFailure read_since(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return {};
    for (const ReadFile& r : io.reading)
        if (r.open && r.dev == st.st_dev && r.ino == st.st_ino)
            return failure(SaveError::BeingRead, r.path);
    return {};
}

}  // namespace

File open_file(const std::string& path, const char* mode) {
    if (path.empty()) return nullptr;
    std::error_code ec;
    if (mode[0] == 'r' && !std::filesystem::is_regular_file(path, ec)) return nullptr;
    if (std::filesystem::is_directory(path, ec)) return nullptr;
    return File(std::fopen(path.c_str(), mode));
}

ReadResult read_whole_file(const std::string& path, size_t limit, std::string& out) {
    if (path.empty()) return ReadResult::Failed;
    // Not blocking: a FIFO would wait for a writer before the check could refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        const bool there = ::stat(path.c_str(), &st) == 0;
        return there && !S_ISREG(st.st_mode) ? ReadResult::NotRegular : ReadResult::Failed;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ReadResult::Failed;
    if (!S_ISREG(st.st_mode)) return ReadResult::NotRegular;
    if (static_cast<uint64_t>(st.st_size) > limit) return ReadResult::TooLarge;
    std::string text;
    text.resize(static_cast<size_t>(st.st_size) + 1);  // one more: a file that grew shows
    size_t have = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Failed;
        if (n == 0) break;
        have += static_cast<size_t>(n);
        if (have > limit) return ReadResult::TooLarge;
        if (have == text.size()) text.resize(std::min(text.size() * 2, limit + 1));
    }
    text.resize(have);
    out = std::move(text);
    return ReadResult::Done;
}

bool file_readable(const std::string& path) {
    return static_cast<bool>(open_file(path, "rb"));
}

std::string save_failure_text(const SaveFailure& f) {
    switch (f.error) {
        case SaveError::NotRegular: return "Ide nem lehet menteni, nem közönséges file: " + f.path;
        case SaveError::BeingRead: return "A most olvasott szalagra nem lehet menteni: " + f.path;
        case SaveError::Locked: return "Ezt a file-t egy másik program írja: " + f.path;
        case SaveError::Failed: return "A kimentés sikertelen.";
        case SaveError::None: break;
    }
    return {};
}

std::string save_failure_line(const SaveFailure& f) {
    std::string why;
    switch (f.error) {
        case SaveError::NotRegular: why = "it is not a regular file"; break;
        case SaveError::BeingRead: why = "it is the tape being read"; break;
        case SaveError::Locked: why = "another program is writing it"; break;
        case SaveError::Failed: why = f.reason; break;
        case SaveError::None: return {};
    }
    return "cannot save " + f.path + ": " + why;
}

Descriptor& Descriptor::operator=(Descriptor&& o) noexcept {
    if (this != &o) {
        close();
        fd = std::exchange(o.fd, -1);
    }
    return *this;
}

Descriptor::~Descriptor() {
    close();
}

int Descriptor::close() {
    return fd < 0 ? 0 : ::close(std::exchange(fd, -1));
}

Saving::~Saving() {
    save_abandon(*this);
}

SaveFailure save_check(const std::string& path, bool allow_read) {
    std::string target;
    SaveFailure f;
    if (!resolve_target(path, target, f)) return f;
    f = check_target(path, target, allow_read);
    if (f.error == SaveError::None && ::access(folder_of(target).c_str(), W_OK) != 0)
        f = system_failure(path, errno);
    return f;
}

bool save_begin(Saving& s, const std::string& path, SaveStart start, bool allow_read) {
    save_abandon(s);
    s.failure = {};
    SaveFailure f;
    if (!resolve_target(path, s.target, f) ||
        (f = check_target(path, s.target, allow_read)).error != SaveError::None) {
        report_for(s, f);
        return false;
    }
    s.part = s.target + kPartSuffix;
    s.onto_read = allow_read;
    const int fd = open_locked_part(s.part, path, f);
    if (fd < 0) {
        s.part.clear();
        report_for(s, f);
        return false;
    }
    s.lock = Descriptor(fd);
    const auto give_up = [&](int err) {
        save_abandon(s);
        report_for(s, system_failure(path, err));
        return false;
    };
    struct stat old {};
    // The replacement keeps the old file's permissions; one that cannot would open them.
    if (::stat(s.target.c_str(), &old) == 0 &&
        checked(FileFault::Chmod, ::fchmod(fd, old.st_mode & 07777)) != 0)
        return give_up(errno);
    const int written = ::dup(fd);  // the stream's own: closing it keeps the lock
    if (written < 0) return give_up(errno);
    if (::ftruncate(written, 0) != 0 || !(s.file = File(::fdopen(written, "w+b")))) {
        const int err = errno;
        if (!s.file) ::close(written);
        return give_up(err);
    }
    if (start == SaveStart::OldContent && !copy_old_content(s.file.get(), s.target))
        return give_up(errno ? errno : EIO);
    return true;
}

bool save_write(Saving& s, const void* data, size_t size) {
    if (!s.file || s.failure.error != SaveError::None) return false;
    if (std::fwrite(data, 1, size, s.file.get()) != size) return fail(s, errno ? errno : EIO);
    return true;
}

// Flushed, synced and closed while the lock is held, then renamed into place and the
// folder synced: each step's failure is the save's.
bool save_commit(Saving& s) {
    if (!s.file) return false;
    std::FILE* f = s.file.get();
    // A full disk often shows only when the buffer is flushed or the data synced.
    if (s.failure.error == SaveError::None) {
        if (std::fflush(f) != 0 || std::ferror(f))
            fail(s, errno ? errno : EIO);
        else if (::fsync(::fileno(f)) != 0)
            fail(s, errno);
    }
    const int closed = checked(FileFault::Close, std::fclose(s.file.release()));
    if (closed != 0) fail(s, errno ? errno : EIO);
    if (s.failure.error == SaveError::None) {
        if (const SaveFailure r = s.onto_read ? SaveFailure{} : read_since(s.target);
            r.error != SaveError::None)
            s.failure = r;
        else if (std::rename(s.part.c_str(), s.target.c_str()) != 0)
            fail(s, errno);
    }
    if (s.failure.error != SaveError::None) {
        const SaveFailure why = s.failure;
        save_abandon(s);
        report_for(s, why);
        return false;
    }
    s.part.clear();
    const int unsynced = sync_folder(s.target);
    s.lock.close();
    if (unsynced != 0) {
        report_for(s, failure(SaveError::Failed, s.target,
                              std::string("the new file is in place, but its folder did not "
                                          "reach the disk: ") +
                                  std::strerror(unsynced)));
        return false;
    }
    return true;
}

void save_abandon(Saving& s) {
    if (s.lock.fd < 0) return;
    ::unlink(s.part.c_str());  // still under the lock, so it is ours
    s.file.reset();
    s.lock.close();
    s.part.clear();
}

bool save_file(const std::string& path, const void* data, size_t size) {
    Saving s;
    if (!save_begin(s, path)) return false;
    save_write(s, data, size);
    return save_commit(s);  // reports a failed write too
}

std::vector<SaveFailure> save_failures_take() {
    return std::exchange(io.failures, {});
}

void save_report(const SaveFailure& f) {
    if (f.error == SaveError::None) return;
    host_log(save_failure_line(f) + "\n");
    io.failures.push_back(f);
}

void file_io_reading(ReadSlot slot, std::FILE* f, const std::string& path) {
    ReadFile& r = io.reading[static_cast<size_t>(slot)];
    r = ReadFile{};
    struct stat st {};
    if (!f || ::fstat(::fileno(f), &st) != 0) return;
    r = {true, st.st_dev, st.st_ino, path};
}

void file_io_inject(FileFault call, int error) {
    io.faults[static_cast<size_t>(call)] = error;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}
