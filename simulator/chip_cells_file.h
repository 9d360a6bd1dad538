// The simulated chip's 2048 cells kept in a file (earom-sim --chip), cell 0
// first, so that a chip burned in one run is still burned in the next. The
// file is mapped shared: every byte the chip stores is in the file at once,
// and a run that is killed keeps every cell it wrote.
#pragma once

#include <cstdint>
#include <string>

namespace simulator {

class ChipCellsFile {
public:
    // Opens the file, creating it with every cell FFh when nothing is there.
    // A file of another size, or anything that is not a regular file, is
    // refused: failure() then says why and what to do.
    explicit ChipCellsFile(const std::string& path);
    ~ChipCellsFile();
    ChipCellsFile(const ChipCellsFile&) = delete;
    ChipCellsFile& operator=(const ChipCellsFile&) = delete;

    bool open() const { return cells_ != nullptr; }
    const std::string& failure() const { return failure_; }
    uint8_t* cells() { return cells_; }

private:
    uint8_t* cells_ = nullptr;
    std::string failure_;
};

}  // namespace simulator
