#include "simulator/chip_cells_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/temporary_files.h"
#include "platform/process/write_fully.h"
#include "simulator/chip_faults.h"

namespace simulator {
namespace {

constexpr const char* NOT_REGULAR = "not a regular file; name a file of 2048 bytes, or a new name";

// The file's blocks for all its cells, had now: a store into a mapped page
// that has none would end the run with SIGBUS. errno names a failure.
bool have_blocks(int descriptor) {
    errno = ::posix_fallocate(descriptor, 0, EAROM_CELLS);
    return errno == 0;
}

bool write_erased_cells(int descriptor) {
    uint8_t erased[EAROM_CELLS];
    std::memset(erased, 0xFF, sizeof erased);
    errno = platform::write_fully(descriptor, reinterpret_cast<const char*>(erased), sizeof erased);
    return errno == 0;  // errno names the failure for the caller
}

// Gives the new image its name unless something is there already (EEXIST).
bool put_in_place(const std::string& temporary, const std::string& path) {
    if (::link(temporary.c_str(), path.c_str()) == 0) return true;
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    // A file system without hard links (FAT).
    return ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
}

// Every cell of the file into cells; errno names a failure.
bool read_cells(int descriptor, uint8_t* cells) {
    size_t done = 0;
    while (done < EAROM_CELLS) {
        const ssize_t got = ::pread(descriptor, cells + done, EAROM_CELLS - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// The disk cannot give the blocks: another advice than for a file that
// cannot be opened.
bool is_lack_of_space(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

// The existing file, opened (not yet locked); -1 with errno (ENOENT: nothing there).
int ChipCellsFile::open_existing(const std::string& path, CellAccess access) {
    // O_NONBLOCK: a FIFO named here must not hang the open; it is refused below.
    const int flags = (access == CellAccess::read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    return ::open(path.c_str(), flags);
}

// A new image of erased cells, made whole under a temporary name and linked
// into place with its lock held, so that another run never sees it half
// written; -1 with errno (EEXIST: another run made one meanwhile).
int ChipCellsFile::create_new(const std::string& path) {
    // One left by a run that was killed while it made the image goes first.
    platform::remove_abandoned_temporaries(path);
    const std::string temporary = platform::temporary_path_for(path);
    const int descriptor = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) return -1;
    const bool made = have_blocks(descriptor) && write_erased_cells(descriptor) &&
                      ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && put_in_place(temporary, path);
    const int error = errno;
    ::unlink(temporary.c_str());
    if (!made) {
        ::close(descriptor);
        errno = error;
        return -1;
    }
    created_ = true;
    return descriptor;
}

ChipCellsFile::ChipCellsFile(const std::string& path, CellAccess access) : path_(path) {
    const ShownText name = "chip image " + ShownName(path);
    auto fail = [&](const ShownText& why) { failure_ = name + ": " + why; };
    int descriptor = -1;
    // Twice at most: a new image that another run put in place first is opened as it is.
    for (int attempt = 0; attempt < 2 && descriptor < 0; ++attempt) {
        descriptor = open_existing(path, access);
        if (descriptor < 0 && errno == ENOENT && access == CellAccess::read_only) {
            // A run that stores no cell (a dry run, a read) makes no image:
            // it sees the new chip that the first writing run would make.
            copy_.fill(0xFF);
            cells_ = copy_.data();
            return;
        }
        if (descriptor < 0 && errno == ENOENT) descriptor = create_new(path);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0 && errno == EISDIR) {
        fail(NOT_REGULAR);
        return;
    }
    if (descriptor < 0 && is_lack_of_space(errno)) {
        fail(ShownText(std::strerror(errno)) + "; free some space, or name an image on another file system");
        return;
    }
    if (descriptor < 0) {
        fail(ShownText(std::strerror(errno)) + "; name a file that can be read and written");
        return;
    }
    descriptor_ = descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        fail(NOT_REGULAR);
        return;
    }
    if (!created_ && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        failure_ = errno == EWOULDBLOCK ? name + " is in use by another run"
                                        : name + ": cannot be locked: " + std::strerror(errno);
        return;
    }
    if (status.st_size != EAROM_CELLS) {
        fail("holds " + decimal(static_cast<long long>(status.st_size)) +
             " bytes, not 2048; name a file of 2048 bytes, or a new name for a blank chip");
        return;
    }
    // Read only: a copy, so that a cell stored by mistake stays in this
    // process, and a sparse image on a full disk reads as it is.
    if (access == CellAccess::read_only) {
        if (!read_cells(descriptor, copy_.data())) {
            fail(ShownText("cannot be read: ") + std::strerror(errno));
            return;
        }
        cells_ = copy_.data();
        return;
    }
    // An image made elsewhere may be sparse (truncate -s 2048).
    if (!created_ && !have_blocks(descriptor)) {
        fail(ShownText("cannot have the blocks of its cells: ") + std::strerror(errno) +
             "; free some space, or name an image on another file system");
        return;
    }
    void* mapping = ::mmap(nullptr, EAROM_CELLS, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapping == MAP_FAILED) {
        fail(ShownText("cannot be mapped: ") + std::strerror(errno));
        return;
    }
    cells_ = static_cast<uint8_t*>(mapping);
    mapped_ = true;
}

void ChipCellsFile::remove_if_created() {
    if (!created_) return;
    if (mapped_) ::munmap(cells_, EAROM_CELLS);
    mapped_ = false;
    cells_ = nullptr;
    ::unlink(path_.c_str());
    created_ = false;
}

ChipCellsFile::~ChipCellsFile() {
    if (mapped_) {
        ::msync(cells_, EAROM_CELLS, MS_SYNC);
        ::munmap(cells_, EAROM_CELLS);
    }
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace simulator
