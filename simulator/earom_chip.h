// A 2048-cell EAROM on the programmer's socket.
//
// It acts on its pins only: with the read enable high it drives the addressed
// cell onto its data lines; the rising edge of the write pulse stores what is on
// its data lines into the addressed cell; its internal write cycle starts when
// the pulse falls and lasts the write time, and the ready line reads busy from
// the rising edge to the end of that cycle. An address reaches its cell's
// storage through the chip's decoder, which a fault may send elsewhere. A write pulse that rises while the
// chip is busy is ignored. A new chip holds FFh in every cell.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "simulator/chip_faults.h"

namespace simulator {

struct SocketPins {
    int address = 0;       // A0-A10
    bool read_enable = false;
    bool write_pulse = false;
    uint8_t data_lines = 0xFF;  // the level on D0-D7, whoever drives it
};

class EaromChip {
public:
    EaromChip();
    // The cells live in the chip itself, or in storage kept elsewhere (a
    // chip image file): never copied, so that no copy writes to the same cells.
    EaromChip(const EaromChip&) = delete;
    EaromChip& operator=(const EaromChip&) = delete;

    // From now on the cells are the 2048 bytes at storage (which must outlive
    // the chip), with what they already hold.
    void keep_cells_in(uint8_t* storage) { cells_ = storage; }
    // The cells back in the chip itself, with what the storage held: before
    // that storage goes away.
    void keep_cells_in_itself() {
        if (cells_ == own_cells_) return;
        for (int address = 0; address < EAROM_CELLS; ++address) own_cells_[address] = cells_[address];
        cells_ = own_cells_;
    }

    // What the chip drives onto D0-D7 for this address and read enable; nothing
    // while the read enable is low or the socket is empty.
    std::optional<uint8_t> data_output(int address, bool read_enable) const;
    void apply(uint64_t now_us, const SocketPins& pins);
    bool ready(uint64_t now_us) const;

    // The value stored in the cell; stuck bits show only in what the chip drives.
    uint8_t cell(int address) const;
    void set_cell(int address, uint8_t value);
    int writes_stored() const { return writes_stored_; }
    int write_pulses() const { return write_pulses_; }

    // The random source of the flaky bits' wrong reads: the same seed gives the
    // same reads for the same accesses.
    void seed_flaky_reads(uint32_t seed) { random_.seed(seed); }

    ChipFaults faults;

private:
    static void check_address(int address);
    // The storage that an address on the pins reaches (itself unless the
    // decoder is faulty).
    int cell_reached(int address) const;
    // A write into the cell's storage, with its transition and coupling faults.
    void store(int cell, uint8_t value);
    // The fading bits of the cell that read the wrong way by now.
    uint8_t faded_bits(int cell) const;
    // Draws the flaky bits of the cell now read: which of them the next
    // sample of the data lines gets the wrong way.
    void draw_flaky_bits(int cell);

    uint8_t own_cells_[EAROM_CELLS];
    uint8_t* cells_ = own_cells_;
    SocketPins pins_{};
    bool writing_ = false;      // a stored write waits for the pulse to fall
    uint64_t busy_until_us_ = 0;
    int writes_stored_ = 0;
    int write_pulses_ = 0;
    std::mt19937 random_{1};
    int flipped_address_ = -1;   // the cell whose flaky bits were drawn last
    uint8_t flipped_bits_ = 0;   // and those of them that read the wrong way
    int last_read_address_ = -1;
    int passes_ = 0;  // the times a read has gone back to a lower address
};

}  // namespace simulator
