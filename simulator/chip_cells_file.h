// The simulated chip's 2048 cells kept in a file (earom-sim --chip), cell 0
// first, so that a chip burned in one run is still burned in the next. For a
// run that stores cells the file is mapped shared, its blocks had on the disk
// first: every byte the chip stores is in the file at once, and a run that is
// killed keeps every cell it wrote. A run that only reads takes a copy of the
// cells. The file is locked (flock) for the run, so that two runs never burn
// one image at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "seam/shown_text.h"

namespace simulator {

// Whether the run may store cells: an operation that only reads the chip
// opens the image for reading only, so an image that cannot be written serves.
enum class CellAccess { read_and_write, read_only };

class ChipCellsFile {
public:
    // Opens and locks the file, creating it with every cell FFh when nothing
    // is there; for reading only, nothing is created, and the cells read as
    // those of a new chip, FFh. A file of another size, anything that is not
    // a regular file, an image another run holds and one whose blocks cannot
    // be had are refused: failure() then says why and what to do.
    explicit ChipCellsFile(const std::string& path, CellAccess access = CellAccess::read_and_write);
    ~ChipCellsFile();
    ChipCellsFile(const ChipCellsFile&) = delete;
    ChipCellsFile& operator=(const ChipCellsFile&) = delete;

    bool open() const { return cells_ != nullptr; }
    const ShownText& failure() const { return failure_; }
    uint8_t* cells() { return cells_; }
    // Takes back an image this run created (the run did not go on).
    void remove_if_created();

private:
    int open_existing(const std::string& path, CellAccess access);
    int create_new(const std::string& path);

    std::string path_;
    int descriptor_ = -1;  // held open for the lock
    bool created_ = false;
    bool mapped_ = false;
    uint8_t* cells_ = nullptr;  // the mapping, or copy_
    std::array<uint8_t, 2048> copy_{};
    ShownText failure_;
};

}  // namespace simulator
