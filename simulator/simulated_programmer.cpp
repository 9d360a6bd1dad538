// PLACEHOLDER: a register file that reads back what was written; replaced by
// the pin-level model.
#include "simulator/simulated_programmer.h"

namespace simulator {

SimulatedProgrammer::SimulatedProgrammer(platform::Clock& clock) : clock_(clock) {
    for (uint8_t& c : cells_) c = 0xFF;
}
void SimulatedProgrammer::write(uint16_t io_address, uint8_t value) {
    if (io_address == 0x378) data_ = value;
}
uint8_t SimulatedProgrammer::read(uint16_t io_address) { return io_address == 0x379 ? 0xFF : data_; }
uint8_t SimulatedProgrammer::cell(int address) const { return cells_[address]; }
void SimulatedProgrammer::set_cell(int address, uint8_t value) { cells_[address] = value; }
int SimulatedProgrammer::writes_stored() const { return 0; }
void SimulatedProgrammer::stick_bits(int, uint8_t, uint8_t) {}
void SimulatedProgrammer::set_never_ready() {}
void SimulatedProgrammer::set_write_time_us(uint32_t) {}
void SimulatedProgrammer::remove_chip() {}
uint8_t SimulatedProgrammer::mode_word() const { return 0; }
bool SimulatedProgrammer::port_a_is_input() const { return false; }
bool SimulatedProgrammer::read_enable() const { return false; }
bool SimulatedProgrammer::write_pulse() const { return false; }
int SimulatedProgrammer::address_on_pins() const { return 0; }
const std::vector<Violation>& SimulatedProgrammer::violations() const { return violations_; }

}  // namespace simulator
