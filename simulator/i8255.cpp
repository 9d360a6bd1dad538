/*
 * Turns levels on the 8255's bus inputs into register writes, and works out what the 8255 puts
 * back on the data bus. drive_bus() finds the edge that releases the write strobe and hands the
 * write to take(), which changes a latch or the mode word. bus_output() then merges latches and
 * pins according to output_mask().
 */
#include "simulator/i8255.h"

namespace simulator {

std::optional<RegisterWrite> I8255::drive_bus(const BusControl& lines, uint8_t data_bus) {
    // The previous lines supply both the edge and the target register, so they must be read before
    // lines_ is overwritten.
    const bool released = lines_.write_strobe && !lines.write_strobe;
    // The register is the one selected while the strobe was low.
    const Register8255 target = lines_.selected;
    lines_ = lines;
    if (!released) return std::nullopt;
    const RegisterWrite write{target, data_bus};
    take(write);
    return write;
}

void I8255::take(const RegisterWrite& write) {
    if (write.target != Register8255::CONTROL) {
        // An input port's latch takes the value too; it just does not reach the pins.
        latches_[index(write.target)] = write.value;
        return;
    }
    if ((write.value & CONTROL_MODE_SET) != 0) {
        mode_word_ = write.value;
        // Even a repeat of the same mode word drops what the output ports held.
        for (uint8_t& latch : latches_) latch = 0;
        return;
    }
    // Word 05h gives bit (05h & 0Eh) >> 1 = 2 with bit 0 set, so PC2 goes high and the other bits
    // stay.
    const int bit = (write.value & CONTROL_BIT_NUMBER) >> CONTROL_BIT_NUMBER_SHIFT;
    uint8_t& port_c = latches_[index(Register8255::PORT_C)];
    if ((write.value & CONTROL_BIT_SET) != 0) {
        port_c = static_cast<uint8_t>(port_c | (1u << bit));
    } else {
        port_c = static_cast<uint8_t>(port_c & ~(1u << bit));
    }
}

uint8_t I8255::output_mask(Register8255 port) const {
    switch (port) {
        case Register8255::PORT_A: return (mode_word_ & CONTROL_PORT_A_INPUT) ? 0x00 : 0xFF;
        case Register8255::PORT_B: return (mode_word_ & CONTROL_PORT_B_INPUT) ? 0x00 : 0xFF;
        case Register8255::PORT_C: {
            const uint8_t upper = (mode_word_ & CONTROL_PORT_C_UPPER_INPUT) ? 0x00 : 0xF0;
            const uint8_t lower = (mode_word_ & CONTROL_PORT_C_LOWER_INPUT) ? 0x00 : 0x0F;
            return static_cast<uint8_t>(upper | lower);
        }
        case Register8255::CONTROL: break;
    }
    return 0x00;
}

std::optional<uint8_t> I8255::bus_output(uint8_t pins_a, uint8_t pins_b, uint8_t pins_c) const {
    if (!drives_bus()) return std::nullopt;
    // Output bits read back their latch, input bits their pins.
    const uint8_t pins[3] = {pins_a, pins_b, pins_c};
    // drives_bus() has ruled out CONTROL, whose index 3 would lie past both arrays.
    const int port = index(lines_.selected);
    const uint8_t outputs = output_mask(lines_.selected);
    return static_cast<uint8_t>((latches_[port] & outputs) | (pins[port] & ~outputs));
}

}  // namespace simulator
