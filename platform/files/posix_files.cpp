#include "platform/files/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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

int PosixFiles::create_new(const char* path, int& handle) {
    const int file = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (file < 0) return errno;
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

bool PosixFiles::is_terminal(int handle) { return ::isatty(handle) == 1; }

}  // namespace platform
