#include "simulator/chip_cells_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/process/write_fully.h"
#include "simulator/chip_faults.h"

namespace simulator {
namespace {

constexpr const char* NOT_REGULAR = "not a regular file; name a file of 2048 bytes, or a new name";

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
    const size_t slash = path.rfind('/');
    const std::string temporary = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + "." +
                                  std::to_string(::getpid()) + ".part";
    ::unlink(temporary.c_str());  // one left by an earlier process of this id
    const int descriptor = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) return -1;
    const bool made = write_erased_cells(descriptor) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
                      put_in_place(temporary, path);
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
    auto fail = [&](const std::string& why) { failure_ = "chip image " + path + ": " + why; };
    int descriptor = -1;
    // Twice at most: a new image that another run put in place first is opened as it is.
    for (int attempt = 0; attempt < 2 && descriptor < 0; ++attempt) {
        descriptor = open_existing(path, access);
        if (descriptor < 0 && errno == ENOENT && access == CellAccess::read_only) {
            // A run that stores no cell (a dry run, a read) makes no image:
            // it sees the new chip that the first writing run would make.
            void* erased = ::mmap(nullptr, EAROM_CELLS, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (erased == MAP_FAILED) {
                fail(std::string("cannot be mapped: ") + std::strerror(errno));
                return;
            }
            cells_ = static_cast<uint8_t*>(erased);
            std::memset(cells_, 0xFF, EAROM_CELLS);
            return;
        }
        if (descriptor < 0 && errno == ENOENT) descriptor = create_new(path);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0 && errno == EISDIR) {
        fail(NOT_REGULAR);
        return;
    }
    if (descriptor < 0) {
        fail(std::string(std::strerror(errno)) + "; name a file that can be read and written");
        return;
    }
    descriptor_ = descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        fail(NOT_REGULAR);
        return;
    }
    if (!created_ && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        failure_ = errno == EWOULDBLOCK ? "chip image " + path + " is in use by another run"
                                        : "chip image " + path + ": cannot be locked: " + std::strerror(errno);
        return;
    }
    if (status.st_size != EAROM_CELLS) {
        fail("holds " + std::to_string(static_cast<long long>(status.st_size)) +
             " bytes, not 2048; name a file of 2048 bytes, or a new name for a blank chip");
        return;
    }
    // Read only: a cell stored by mistake would stay in this process.
    void* mapping = access == CellAccess::read_only
                        ? ::mmap(nullptr, EAROM_CELLS, PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0)
                        : ::mmap(nullptr, EAROM_CELLS, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapping == MAP_FAILED) {
        fail(std::string("cannot be mapped: ") + std::strerror(errno));
        return;
    }
    cells_ = static_cast<uint8_t*>(mapping);
}

void ChipCellsFile::remove_if_created() {
    if (!created_) return;
    if (cells_ != nullptr) ::munmap(cells_, EAROM_CELLS);
    cells_ = nullptr;
    ::unlink(path_.c_str());
    created_ = false;
}

ChipCellsFile::~ChipCellsFile() {
    if (cells_ != nullptr) {
        ::msync(cells_, EAROM_CELLS, MS_SYNC);
        ::munmap(cells_, EAROM_CELLS);
    }
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace simulator
