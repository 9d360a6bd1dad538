/*
 * Simulates the chip from successive states of its pins and a clock given by the caller. apply
 * compares the new pins with the previous ones to find the edges of the write pulse, and updates
 * cells, busy time, passes and flaky bits; data_output and ready only read that state. For flaky
 * bits to be drawn for a read, apply must see its pins before data_output is asked.
 */
#include "simulator/earom_chip.h"

#include <stdexcept>

namespace simulator {

EaromChip::EaromChip() {
    for (uint8_t& cell : own_cells_) cell = 0xFF;
}

void EaromChip::check_address(int address) {
    if (address < 0 || address >= EAROM_CELLS) throw std::out_of_range("no such EAROM cell");
}

uint8_t EaromChip::cell(int address) const {
    check_address(address);
    return cells_[address];
}

void EaromChip::set_cell(int address, uint8_t value) {
    check_address(address);
    cells_[address] = value;
}

int EaromChip::cell_reached(int address) const {
    // The first entry for the address wins, and the cell found is not looked up again, so
    // redirections do not chain.
    for (const ChipFaults::SharedCell& shared : faults.shared_cells) {
        if (shared.address == address) return shared.cell;
    }
    return address;
}

void EaromChip::store(int cell, uint8_t value) {
    const uint8_t old = cells_[cell];
    // With old 0x0F, value 0xF0, cannot_rise 0x10 and cannot_fall 0x01, bit 4 stays 0 and bit 0
    // stays 1: the cell becomes 0xE1.
    const uint8_t rise_blocked = faults.cannot_rise[cell] & ~old & value;
    const uint8_t fall_blocked = faults.cannot_fall[cell] & old & ~value;
    cells_[cell] = static_cast<uint8_t>((value & ~rise_blocked) | fall_blocked);
    // Taken from what was really stored, so a blocked bit triggers no coupling. The victim is
    // inverted directly, so it sets off no further coupling.
    const uint8_t changed = old ^ cells_[cell];
    for (const ChipFaults::Coupling& coupling : faults.couplings) {
        if (coupling.aggressor == cell && ((changed >> coupling.aggressor_bit) & 1) != 0) {
            cells_[coupling.victim] ^= static_cast<uint8_t>(1u << coupling.victim_bit);
        }
    }
}

std::optional<uint8_t> EaromChip::data_output(int address, bool read_enable) const {
    if (!read_enable || faults.socket_empty) return std::nullopt;
    const int cell = cell_reached(address);
    uint8_t value = cells_[cell];
    if (faults.fading[cell] != 0) value ^= faded_bits(cell);
    if (cell == flipped_address_) value ^= flipped_bits_;
    // The stuck masks come last so that they win over fading and flaky bits.
    return static_cast<uint8_t>((value & ~faults.stuck_at_zero[cell]) | faults.stuck_at_one[cell]);
}

uint8_t EaromChip::faded_bits(int cell) const {
    uint8_t bits = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t passes = faults.fading_passes[cell][bit];
        if (passes != 0 && passes_ >= passes) bits |= static_cast<uint8_t>(1u << bit);
    }
    return bits;
}

void EaromChip::draw_flaky_bits(int cell) {
    flipped_address_ = cell;
    flipped_bits_ = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t percent = faults.flaky_percent[cell][bit];
        // Only a flaky bit takes a number, so a fault elsewhere leaves the sequence alone.
        if (percent != 0 && random_() % 100 < percent) flipped_bits_ |= static_cast<uint8_t>(1u << bit);
    }
}

bool EaromChip::ready(uint64_t now_us) const {
    if (faults.socket_empty) return true;
    if (faults.never_ready) return false;
    return !writing_ && now_us >= busy_until_us_;
}

void EaromChip::apply(uint64_t now_us, const SocketPins& pins) {
    const bool rising = pins.write_pulse && !pins_.write_pulse;
    const bool falling = !pins.write_pulse && pins_.write_pulse;
    if (rising) {
        ++write_pulses_;
        // Tested before writing_ is set, as ready would be false afterwards. A pulse during a busy
        // time is counted but stores nothing.
        if (!faults.socket_empty && ready(now_us)) {
            store(cell_reached(pins.address), pins.data_lines);
            ++writes_stored_;
            writing_ = true;
        }
    }
    if (falling && writing_) {
        writing_ = false;
        busy_until_us_ = now_us + faults.write_time_us;
    }
    if (pins.read_enable) {
        // Reading 000 to 7FF and then 000 again counts one pass; repeating an address counts none.
        if (last_read_address_ >= 0 && pins.address < last_read_address_) ++passes_;
        last_read_address_ = pins.address;
        // Every change of the pins while the chip drives its data lines gives a
        // flaky cell a new chance to read wrong.
        draw_flaky_bits(cell_reached(pins.address));
    }
    pins_ = pins;
}

}  // namespace simulator
