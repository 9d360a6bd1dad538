// PLACEHOLDER until the pin-level model lands: the public face that the rest of
// the project programs against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends.h"

namespace simulator {

inline constexpr uint32_t EAROM_WRITE_TIME_US = 5000;

struct Violation {
    uint64_t time_us;
    std::string rule;
    std::string detail;
};

class SimulatedProgrammer final : public platform::PrinterPort {
public:
    explicit SimulatedProgrammer(platform::Clock& clock);
    void write(uint16_t io_address, uint8_t value) override;
    uint8_t read(uint16_t io_address) override;

    uint8_t cell(int address) const;
    void set_cell(int address, uint8_t value);
    int writes_stored() const;

    void stick_bits(int address, uint8_t stuck_at_zero, uint8_t stuck_at_one);
    void set_never_ready();
    void set_write_time_us(uint32_t microseconds);
    void remove_chip();

    uint8_t mode_word() const;
    bool port_a_is_input() const;
    bool read_enable() const;
    bool write_pulse() const;
    int address_on_pins() const;

    const std::vector<Violation>& violations() const;

private:
    platform::Clock& clock_;
    uint8_t cells_[2048];
    uint8_t data_ = 0;
    std::vector<Violation> violations_;
};

}  // namespace simulator
