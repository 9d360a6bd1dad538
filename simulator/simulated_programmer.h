// The programmer board in software, behind the printer port's three registers:
// the cable, an 8255 in mode 0, the traces to the socket, the EAROM in it, and a checker of the
// cable protocol, at the end of a cable from the PC's printer port (a
// bidirectional one unless told otherwise). Every register access is passed through the wiring to the
// 8255's pins and on to the chip's, at the clock's current time.
#pragma once

#include <cstdint>
#include <vector>

#include "seam/backends.h"
#include "simulator/cable_faults.h"
#include "simulator/earom_chip.h"
#include "simulator/i8255.h"
#include "simulator/protocol_checker.h"
#include "simulator/socket_faults.h"

namespace simulator {

class SimulatedProgrammer final : public platform::PrinterPort {
public:
    explicit SimulatedProgrammer(platform::Clock& clock);
    void write(uint16_t io_address, uint8_t value) override;
    uint8_t read(uint16_t io_address) override;

    // The chip: what its cells hold (stuck bits show only when it is read), and
    // the writes it took.
    uint8_t cell(int address) const;
    void set_cell(int address, uint8_t value);
    // The chip's cells are the 2048 bytes at storage from now on (see ChipCellsFile).
    void keep_cells_in(uint8_t* storage) { chip_.keep_cells_in(storage); }
    void keep_cells_in_itself() { chip_.keep_cells_in_itself(); }
    int writes_stored() const;
    // Rising edges of the write pulse at the socket, taken or not.
    int write_pulses() const;

    // Faults.
    void stick_bits(int address, uint8_t stuck_at_zero, uint8_t stuck_at_one);
    // That bit of that cell reads the wrong way in percent % of reads (0: never).
    void make_bit_flaky(int address, int bit, int percent);
    // That bit of that cell reads the wrong way once reads have gone back to a
    // lower address than the one before passes times (after that many passes
    // over the chip: 1 to 255).
    void make_bit_fade(int address, int bit, int passes = 1);
    void seed_flaky_reads(uint32_t seed);
    void set_never_ready();
    void set_write_time_us(uint32_t microseconds);
    void remove_chip();
    void set_port_kind(PcPortKind kind);
    void set_cable_faults(const CableFaults& faults);
    const CableFaults& cable_faults() const { return cable_; }
    void set_socket_faults(const SocketFaults& faults) { socket_ = faults; }
    // A cell fault of the chip's storage.
    void block_transitions(int address, uint8_t cannot_rise, uint8_t cannot_fall);
    void couple_bits(int aggressor, int aggressor_bit, int victim, int victim_bit);
    // The address reaches cell's storage instead of its own.
    void share_cell(int address, int cell);

    // Puts the 8255 straight into the state a control word leaves, as if it had
    // been written, without a bus cycle: a test can then start where start-up
    // leaves the board. A new programmer has the 8255 in its reset state.
    void preset_mode(uint8_t control_word);

    // The board's state.
    uint8_t mode_word() const;  // the 8255's last mode-set word (9Bh after reset)
    bool port_a_is_input() const;
    bool read_enable() const;
    bool write_pulse() const;
    int address_on_pins() const;
    uint8_t data_lines() const;  // the level on the socket's D0-D7

    const std::vector<Violation>& violations() const;

private:
    SocketPins socket_pins() const;
    bool pc_data_lines_released() const;
    uint8_t pc_driven_lines() const;  // the data lines the PC drives hard
    bool board_answers() const;
    std::optional<uint8_t> ppi_bus_output() const;
    uint8_t data_bus_level() const;
    void settle();

    platform::Clock& clock_;
    uint8_t data_register_ = 0;
    uint8_t control_register_ = 0;
    PcPortKind port_kind_ = PcPortKind::BIDIRECTIONAL;
    CableFaults cable_;
    SocketFaults socket_;
    I8255 ppi_;
    EaromChip chip_;
    ProtocolChecker checker_;
};

}  // namespace simulator
