#include "simulator/chip_cells_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process/write_fully.h"
#include "simulator/chip_faults.h"

namespace simulator {

ChipCellsFile::ChipCellsFile(const std::string& path) {
    auto fail = [&](const std::string& why) { failure_ = "chip image " + path + ": " + why; };
    // O_NONBLOCK: a FIFO named here must not hang the open; it is refused below.
    int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    bool created = false;
    if (descriptor < 0 && errno == ENOENT) {
        descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = descriptor >= 0;
    }
    if (descriptor < 0 && errno == EISDIR) {
        fail("not a regular file; name a file of 2048 bytes, or a new name");
        return;
    }
    if (descriptor < 0) {
        fail(std::string(std::strerror(errno)) + "; name a file that can be read and written");
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        fail("not a regular file; name a file of 2048 bytes, or a new name");
        return;
    }
    if (created) {
        uint8_t erased[EAROM_CELLS];
        std::memset(erased, 0xFF, sizeof erased);
        if (const int error = platform::write_fully(descriptor, reinterpret_cast<const char*>(erased), sizeof erased)) {
            ::close(descriptor);
            ::unlink(path.c_str());
            fail(std::string("cannot be created: ") + std::strerror(error));
            return;
        }
    } else if (status.st_size != EAROM_CELLS) {
        ::close(descriptor);
        fail("holds " + std::to_string(static_cast<long long>(status.st_size)) +
             " bytes, not 2048; name a file of 2048 bytes, or a new name for a blank chip");
        return;
    }
    void* mapping = ::mmap(nullptr, EAROM_CELLS, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    const int error = errno;
    ::close(descriptor);  // the mapping keeps the file
    if (mapping == MAP_FAILED) {
        fail(std::string("cannot be mapped: ") + std::strerror(error));
        return;
    }
    cells_ = static_cast<uint8_t*>(mapping);
}

ChipCellsFile::~ChipCellsFile() {
    if (cells_ == nullptr) return;
    ::msync(cells_, EAROM_CELLS, MS_SYNC);
    ::munmap(cells_, EAROM_CELLS);
}

}  // namespace simulator
