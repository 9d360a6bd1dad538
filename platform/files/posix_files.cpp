#include "platform/files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/final_path.h"
#include "platform/process/write_fully.h"

namespace platform {

int PosixFiles::open_for_reading(const char* path, int& handle) {
    // O_NOCTTY: a terminal named as a record file must not become the
    // controlling terminal of a program started without one.
    const int file = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (file < 0) return errno;
    // open() of a directory for reading succeeds; its read() fails later.
    struct stat status {};
    if (::fstat(file, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(file);
        return EISDIR;
    }
    handle = file;
    return 0;
}

bool PosixFiles::closed_at_start(int handle) const {
    return (handle == STANDARD_INPUT_HANDLE && closed_at_start_.input) ||
           (handle == STANDARD_OUTPUT_HANDLE && closed_at_start_.output) ||
           (handle == STANDARD_ERROR_HANDLE && closed_at_start_.error);
}

int PosixFiles::read(int handle, void* buffer, uint32_t capacity, uint32_t& count) {
    count = 0;
    if (closed_at_start(handle)) return EBADF;
    const ssize_t got = ::read(handle, buffer, capacity);
    if (got < 0) {
        count = 0;
        return errno;
    }
    count = static_cast<uint32_t>(got);
    return 0;
}

int PosixFiles::write(int handle, const void* bytes, uint32_t count) {
    if (closed_at_start(handle)) return EBADF;
    return write_fully(handle, static_cast<const char*>(bytes), count);
}

void PosixFiles::close(int handle) { ::close(handle); }

const char* PosixFiles::error_text(int error_number) { return std::strerror(error_number); }

namespace {

// ".NAME.PID.part": the temporary file of a replacement of NAME by process PID.
std::string temporary_name(const std::string& name, long process) {
    return "." + name + "." + std::to_string(process) + ".part";
}

// Removes the temporary files of NAME in the folder whose process is gone (a
// run killed before it could remove its own), and one of this process's id,
// which can only be left by an earlier process that had the same id.
void remove_abandoned_temporaries(const std::string& folder, const std::string& name) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    const std::string prefix = "." + name + ".";
    const std::string suffix = ".part";
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entry_name = entry->d_name;
        if (entry_name.size() <= prefix.size() + suffix.size() || entry_name.compare(0, prefix.size(), prefix) != 0 ||
            entry_name.compare(entry_name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits = entry_name.substr(prefix.size(), entry_name.size() - prefix.size() - suffix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') continue;
        const long process = std::stol(digits);
        if (process == ::getpid() || (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)) {
            ::unlinkat(::dirfd(listing), entry_name.c_str(), 0);
        }
    }
    ::closedir(listing);
}

}  // namespace

int PosixFiles::create_replacement(const char* path, REPLACEMENT_FILE& file) {
    const std::string target = platform::final_path(path);
    const size_t slash = target.rfind('/');
    const std::string folder = target.substr(0, slash == 0 ? 1 : slash);
    const std::string name = target.substr(slash + 1);
    const std::string temporary = target.substr(0, slash + 1) + temporary_name(name, ::getpid());
    if (target.size() >= sizeof file.target || temporary.size() >= sizeof file.temporary) return ENAMETOOLONG;
    remove_abandoned_temporaries(folder, name);
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) return errno;
    // What is replaced keeps its permission bits (and its owner and group,
    // where this process may give them).
    struct stat replaced {};
    if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
        struct stat created {};
        if (::fstat(descriptor, &created) == 0 &&
            (created.st_uid != replaced.st_uid || created.st_gid != replaced.st_gid)) {
            // Refused to a user who may not give a file away: the file is theirs then.
            if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) errno = 0;
        }
        if (::fchmod(descriptor, replaced.st_mode & 0777) != 0) {
            const int error = errno;
            ::close(descriptor);
            ::unlink(temporary.c_str());
            return error;
        }
    }
    std::memcpy(file.target, target.c_str(), target.size() + 1);
    std::memcpy(file.temporary, temporary.c_str(), temporary.size() + 1);
    file.handle = descriptor;
    return 0;
}

int PosixFiles::open_for_appending(const char* path, int& handle) {
    const int file = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (file < 0) return errno;
    // A directory cannot be opened for writing; anything but a regular file
    // (a FIFO, a terminal) would not keep the lines, nor take an fsync.
    struct stat status {};
    if (::fstat(file, &status) == 0 && !S_ISREG(status.st_mode)) {
        ::close(file);
        return EINVAL;
    }
    handle = file;
    return 0;
}

int PosixFiles::flush_to_disk(int handle) {
    while (::fsync(handle) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

namespace {

// The folder of a path ("." for a bare name), flushed so that a rename in it
// is on the disk.
void flush_folder_of(const char* path) {
    std::string folder = path;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

int PosixFiles::rename(const char* from, const char* to, bool replace) {
    if (replace) {
        if (::rename(from, to) != 0) return errno;
    } else if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system without RENAME_NOREPLACE: link() also refuses an
        // existing name, and the temporary name is dropped afterwards.
        if (::link(from, to) != 0) return errno;
        ::unlink(from);
    }
    flush_folder_of(to);
    return 0;
}

int PosixFiles::remove(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

int PosixFiles::path_kind(const char* path, PATH_KIND& kind) {
    struct stat status {};
    if (::stat(path, &status) != 0) return errno;
    kind = S_ISREG(status.st_mode) ? PATH_KIND::REGULAR_FILE : PATH_KIND::OTHER;
    return 0;
}

int PosixFiles::make_folders(const char* path) {
    const std::string whole = path;
    if (whole.empty()) return ENOENT;
    // Each folder from the top down: one made is flushed into the folder
    // above it, so that it (and what is made in it) survives a power cut.
    for (size_t end = whole.find('/', 1);; end = whole.find('/', end + 1)) {
        const std::string folder = whole.substr(0, end);
        if (!folder.empty() && folder.back() != '/') {
            if (::mkdir(folder.c_str(), 0700) == 0) {
                flush_folder_of(folder.c_str());
            } else if (errno != EEXIST) {
                return errno;
            } else {
                struct stat status {};
                if (::stat(folder.c_str(), &status) != 0) return errno;
                if (!S_ISDIR(status.st_mode)) return ENOTDIR;
            }
        }
        if (end == std::string::npos) return 0;
    }
}

int PosixFiles::lock(int handle, const char* path, bool exclusive) {
    while (::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    // A writer that replaced the file (rename over it) did so while holding
    // the lock of the file now gone: the lock taken is of no use then.
    struct stat held {};
    struct stat named {};
    if (::fstat(handle, &held) != 0) return errno;
    if (::stat(path, &named) != 0) return errno == ENOENT ? ESTALE : errno;
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return ESTALE;
    return 0;
}

int PosixFiles::final_path(const char* path, char (&final)[FILE_PATH_CAPACITY]) {
    const std::string resolved = platform::final_path(path);
    if (resolved.size() >= sizeof final) return ENAMETOOLONG;
    std::memcpy(final, resolved.c_str(), resolved.size() + 1);
    return 0;
}

bool PosixFiles::is_terminal(int handle) { return ::isatty(handle) == 1; }

}  // namespace platform
