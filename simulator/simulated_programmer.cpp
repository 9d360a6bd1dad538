/*
 * Models the programmer board as the PC meets it through the printer port. write() stores a data
 * or control value and calls settle(), which carries it over the cable to the 8255, shows the bus
 * and the socket to the checker, and finally lets the chip act. read() changes no register; it
 * works out its answer from the present state. Pin levels are not stored either: socket_pins()
 * derives them from the 8255's latches and mode word, the trace faults and the chip's output. The
 * fault methods check their ranges where they index the chip's tables.
 */
#include "simulator/simulated_programmer.h"

#include <stdexcept>

#include "simulator/cable_decoding.h"

namespace simulator {

SimulatedProgrammer::SimulatedProgrammer(platform::Clock& clock) : clock_(clock) {}

SocketPins SimulatedProgrammer::socket_pins() const {
    // Lines the 8255 does not drive are pulled down on ports B and C, up on port A.
    const uint8_t b = ppi_.latch(Register8255::PORT_B) & ppi_.output_mask(Register8255::PORT_B);
    const uint8_t c = ppi_.latch(Register8255::PORT_C) & ppi_.output_mask(Register8255::PORT_C);
    SocketPins pins;
    // Port B carries A0-A7 and the low bits of port C carry A8-A10: latches A3h and 05h put 5A3h
    // on the lines, before any trace fault alters it.
    pins.address = socket_address(socket_, ((c & PORT_C_HIGH_ADDRESS) << 8) | b);
    pins.read_enable = ((c >> PORT_C_READ_ENABLE_BIT) & 1) != 0;
    pins.write_pulse = ((c >> PORT_C_WRITE_PULSE_BIT) & 1) != 0;
    const uint8_t from_8255 = ppi_.port_a_is_input() ? 0xFF : ppi_.latch(Register8255::PORT_A);
    // Two drivers on a line: the one driving it low wins.
    const uint8_t driven = from_8255 & chip_.data_output(pins.address, pins.read_enable).value_or(0xFF);
    pins.data_lines = socket_data_level(socket_, driven);
    return pins;
}

bool SimulatedProgrammer::pc_data_lines_released() const {
    return port_kind_ == PcPortKind::BIDIRECTIONAL && (control_register_ & DATA_LINES_RELEASED) != 0;
}

uint8_t SimulatedProgrammer::pc_driven_lines() const {
    // With 0Fh in the data register this gives F0h: the upper four lines are held low hard, while
    // the lower four yield to another driver without a fight.
    if (port_kind_ == PcPortKind::ORIGINAL) return static_cast<uint8_t>(~data_register_);  // its 1s are weak
    return pc_data_lines_released() ? 0x00 : 0xFF;
}

bool SimulatedProgrammer::board_answers() const { return !cable_.unplugged && !cable_.unpowered; }

std::optional<uint8_t> SimulatedProgrammer::ppi_bus_output() const {
    // Looked at first: the socket's pins cost more, and the bus is mostly not driven.
    if (!board_answers() || !ppi_.drives_bus()) return std::nullopt;
    // Input pins of ports B and C are pulled down on the board.
    // The traces carry one level to the socket and to port A's pins (an open
    // one reads 1 at both ends).
    return ppi_.bus_output(socket_pins().data_lines, 0x00, 0x00);
}

uint8_t SimulatedProgrammer::data_bus_level() const {
    // Undriven lines float high; a 1 from either driver gives way to a 0.
    uint8_t level = pc_data_lines_released() ? 0xFF : data_register_;
    if (!cable_.unplugged) {
        if (cable_.unpowered) level = 0x00;
        // The AND lets a 0 from either side win. A PC latch of FFh passes the 8255's byte
        // unchanged, but F0h would force the lower four bits to 0, so a PC that has not released
        // its lines needs FFh there to see the board's data.
        level &= ppi_bus_output().value_or(0xFF);
    }
    return data_lines_with_faults(cable_, level);
}

void SimulatedProgrammer::settle() {
    const uint64_t now = clock_.now_us();
    if (board_answers()) {
        BusControl lines = decode_control_register(control_register_);
        // An open select input floats high.
        if (cable_.select_open == SelectLine::INIT_A0) {
            // Port A (0) is then taken for port B (1), and port C (2) for the control register
            // (3).
            lines.selected = static_cast<Register8255>(static_cast<int>(lines.selected) | 1);
        }
        if (cable_.select_open == SelectLine::SELECT_IN_A1) {
            // Port A (0) is then taken for port C (2), and port B (1) for the control register
            // (3).
            lines.selected = static_cast<Register8255>(static_cast<int>(lines.selected) | 2);
        }
        // data_bus_level() is evaluated before drive_bus() stores the new lines, so the 8255's
        // share of the bus still follows its former read strobe and register, while the PC's share
        // already follows the new control register.
        const std::optional<RegisterWrite> taken = ppi_.drive_bus(lines, data_bus_level());
        checker_.observe_bus(now, lines, taken);
    }
    // Called even when the board does not answer: the 8255's output is then empty, which ends any
    // fight the checker remembers.
    checker_.observe_data_lines(now, pc_driven_lines(), ppi_bus_output().has_value(), control_register_);
    const SocketPins pins = socket_pins();
    checker_.observe_socket(now, pins, ppi_.port_a_is_input(), !chip_.ready(now));
    // The chip comes after the checker, so the busy state judged above is the one from before
    // these pins reach it.
    chip_.apply(now, pins);
}

void SimulatedProgrammer::write(uint16_t io_address, uint8_t value) {
    if (io_address == PRINTER_DATA_REGISTER) {
        data_register_ = value;
    } else if (io_address == PRINTER_CONTROL_REGISTER) {
        control_register_ = value;
    } else {
        // Nothing settles for a foreign address, so neither the checker nor the chip sees a step.
        return;
    }
    settle();
}

uint8_t SimulatedProgrammer::read(uint16_t io_address) {
    switch (io_address) {
        case PRINTER_DATA_REGISTER:
            // A bidirectional port driving its lines reads back its own latch.
            if (port_kind_ == PcPortKind::BIDIRECTIONAL && !pc_data_lines_released()) return data_register_;
            return data_bus_level();
        case PRINTER_STATUS_REGISTER: {
            // An unplugged BUSY input floats to busy; an unpowered board pulls it to ready.
            if (cable_.unplugged || cable_.ready_stuck_busy) return status_register(false);
            // Readiness is asked for at the clock's present time, so polling needs no register
            // write in between.
            return status_register(cable_.unpowered || chip_.ready(clock_.now_us()));
        }
        case PRINTER_CONTROL_REGISTER: return control_register_;
        default: return 0xFF;
    }
}

uint8_t SimulatedProgrammer::cell(int address) const { return chip_.cell(address); }
void SimulatedProgrammer::set_cell(int address, uint8_t value) { chip_.set_cell(address, value); }
int SimulatedProgrammer::writes_stored() const { return chip_.writes_stored(); }
int SimulatedProgrammer::write_pulses() const { return chip_.write_pulses(); }

void SimulatedProgrammer::stick_bits(int address, uint8_t stuck_at_zero, uint8_t stuck_at_one) {
    chip_.cell(address);  // rejects an address beyond the chip
    // Both masks replace earlier ones for this address: sticking 01h and then 80h leaves only 80h
    // stuck. block_transitions() adds to its masks instead.
    chip_.faults.stuck_at_zero[address] = stuck_at_zero;
    chip_.faults.stuck_at_one[address] = stuck_at_one;
}
void SimulatedProgrammer::make_bit_flaky(int address, int bit, int percent) {
    chip_.cell(address);
    if (bit < 0 || bit > 7 || percent < 0 || percent > 100) throw std::out_of_range("no such flaky bit");
    chip_.faults.flaky_percent[address][bit] = static_cast<uint8_t>(percent);
}
void SimulatedProgrammer::make_bit_fade(int address, int bit, int passes) {
    chip_.cell(address);
    if (bit < 0 || bit > 7 || passes < 1 || passes > 255) throw std::out_of_range("no such fading bit");
    // Bits accumulate, so several bits of one cell can fade, each after its own number of passes.
    chip_.faults.fading[address] |= static_cast<uint8_t>(1u << bit);
    chip_.faults.fading_passes[address][bit] = static_cast<uint8_t>(passes);
}
void SimulatedProgrammer::block_transitions(int address, uint8_t cannot_rise, uint8_t cannot_fall) {
    chip_.cell(address);
    chip_.faults.cannot_rise[address] |= cannot_rise;
    chip_.faults.cannot_fall[address] |= cannot_fall;
}
void SimulatedProgrammer::couple_bits(int aggressor, int aggressor_bit, int victim, int victim_bit) {
    chip_.cell(aggressor);
    // Both addresses and both bits are checked before the push, so a rejected call leaves the
    // couplings as they were.
    chip_.cell(victim);
    if (aggressor_bit < 0 || aggressor_bit > 7 || victim_bit < 0 || victim_bit > 7) {
        throw std::out_of_range("no such bit");
    }
    chip_.faults.couplings.push_back({aggressor, aggressor_bit, victim, victim_bit});
}
void SimulatedProgrammer::share_cell(int address, int cell) {
    chip_.cell(address);
    chip_.cell(cell);
    chip_.faults.shared_cells.push_back({address, cell});
}
void SimulatedProgrammer::seed_flaky_reads(uint32_t seed) { chip_.seed_flaky_reads(seed); }
void SimulatedProgrammer::set_never_ready() { chip_.faults.never_ready = true; }
void SimulatedProgrammer::set_write_time_us(uint32_t microseconds) { chip_.faults.write_time_us = microseconds; }
void SimulatedProgrammer::remove_chip() { chip_.faults.socket_empty = true; }
void SimulatedProgrammer::set_port_kind(PcPortKind kind) { port_kind_ = kind; }
// Reads feel the new faults at once, but the 8255's bus inputs change only when the next register
// write settles.
void SimulatedProgrammer::set_cable_faults(const CableFaults& faults) { cable_ = faults; }

void SimulatedProgrammer::preset_mode(uint8_t control_word) {
    ppi_.preset(control_word);
    // The preset may have moved the socket's pins, so the chip is shown them here. The checker is
    // not told; it first sees the result at the next settle().
    chip_.apply(clock_.now_us(), socket_pins());
}

uint8_t SimulatedProgrammer::mode_word() const { return ppi_.mode_word(); }
bool SimulatedProgrammer::port_a_is_input() const { return ppi_.port_a_is_input(); }
// This and the next three queries recompute the pins on each call, so a trace fault set just
// before already shows.
bool SimulatedProgrammer::read_enable() const { return socket_pins().read_enable; }
bool SimulatedProgrammer::write_pulse() const { return socket_pins().write_pulse; }
int SimulatedProgrammer::address_on_pins() const { return socket_pins().address; }
uint8_t SimulatedProgrammer::data_lines() const { return socket_pins().data_lines; }

const std::vector<Violation>& SimulatedProgrammer::violations() const { return checker_.violations(); }

}  // namespace simulator
