#include "platform/files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/final_path.h"
#include "platform/files/temporary_files.h"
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

int PosixFiles::create_replacement(const char* path, REPLACEMENT_FILE& file) {
    const std::string target = final_path(path);
    const std::string temporary = temporary_path_for(target);
    if (target.size() >= sizeof file.target || temporary.size() >= sizeof file.temporary) return ENAMETOOLONG;
    remove_abandoned_temporaries(target);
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
    // O_NONBLOCK: a FIFO that nothing reads is refused at once (ENXIO)
    // instead of waiting for a reader.
    const int file = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (file < 0) return errno;
    // A regular file, a FIFO or a pipe, a terminal (or /dev/null) takes the
    // lines; a directory cannot be opened for writing, a block device is no place for them.
    struct stat status {};
    if (::fstat(file, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        ::close(file);
        return EINVAL;
    }
    // The writes wait for a slow reader, as on any stream.
    const int flags = ::fcntl(file, F_GETFL);
    if (flags >= 0) ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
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

namespace {

void take_status(const struct stat& status, FILE_IDENTITY& identity) {
    const mode_t mode = status.st_mode;
    identity.kind = S_ISREG(mode)    ? FILE_KIND::REGULAR_FILE
                    : S_ISDIR(mode)  ? FILE_KIND::DIRECTORY
                    : S_ISFIFO(mode) ? FILE_KIND::FIFO
                    : S_ISCHR(mode)  ? FILE_KIND::CHARACTER_DEVICE
                                     : FILE_KIND::OTHER;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
}

}  // namespace

int PosixFiles::identify(const char* path, FILE_IDENTITY& identity) {
    identity = FILE_IDENTITY{};
    identity.final_path = final_path(path);
    struct stat status {};
    if (::stat(path, &status) != 0) {
        const int error = errno;
        struct stat link {};
        if ((error == ENOENT || error == ELOOP) && ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
            identity.kind = FILE_KIND::LINK_TO_NOTHING;
            return 0;
        }
        return error == ENOENT ? 0 : error;
    }
    take_status(status, identity);
    return 0;
}

int PosixFiles::identify_handle(int handle, FILE_IDENTITY& identity) {
    identity = FILE_IDENTITY{};
    if (closed_at_start(handle)) return 0;
    struct stat status {};
    if (::fstat(handle, &status) != 0) return errno;
    take_status(status, identity);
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

int PosixFiles::lock(int handle, bool exclusive) {
    while (::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int PosixFiles::list_folder(const char* path, std::vector<std::string>& names) {
    names.clear();
    DIR* folder = ::opendir(path);
    if (folder == nullptr) return errno;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    return error;
}

bool PosixFiles::is_terminal(int handle) { return ::isatty(handle) == 1; }

int PosixFiles::terminal_columns(int handle) {
    struct winsize size {};
    if (::ioctl(handle, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace platform
