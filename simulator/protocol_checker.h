// Watches the 8255's bus and the chip's socket and records every breach of the
// cable protocol, so that tests judge the port sequences by what the hardware
// needs rather than by what the software meant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/earom_chip.h"
#include "simulator/i8255.h"

namespace simulator {

struct Violation {
    uint64_t time_us;
    std::string rule;
    std::string detail;
};

// The rules, as they appear in Violation::rule.
inline constexpr const char* RULE_PULSE_WITH_PORT_A_INPUT = "write pulse while port A is an input";
inline constexpr const char* RULE_PULSE_WHILE_BUSY = "write pulse while the chip is busy";
inline constexpr const char* RULE_PULSE_TOO_SHORT = "write pulse shorter than 2 ms";
inline constexpr const char* RULE_STROBE_TOO_SHORT = "8255 write strobe shorter than 1 ms";
inline constexpr const char* RULE_TWO_DATA_DRIVERS = "read enable on while port A is an output";
inline constexpr const char* RULE_ADDRESS_MOVED_DURING_PULSE = "address changed while the write pulse is high";
inline constexpr const char* RULE_MODE_NOT_0 = "8255 mode other than 0";
inline constexpr const char* RULE_BUS_FIGHT = "bus fight: the 8255 drives the data lines while the PC drives them";

inline constexpr uint64_t MIN_WRITE_PULSE_US = 2000;
inline constexpr uint64_t MIN_WRITE_STROBE_US = 1000;

class ProtocolChecker {
public:
    // After every change on the 8255's bus inputs, with the register write that
    // change made the 8255 take, if any.
    void observe_bus(uint64_t now_us, const BusControl& lines, const std::optional<RegisterWrite>& write);
    // After every change that may move the socket's pins, before the chip acts on them.
    // After every change on the cable: the data lines the PC drives hard, and
    // whether the 8255 drives them too (its read strobe asserted on a port).
    void observe_data_lines(uint64_t now_us, uint8_t pc_driven_lines, bool ppi_drives, uint8_t control_register);
    void observe_socket(uint64_t now_us, const SocketPins& pins, bool port_a_is_input, bool chip_busy);

    const std::vector<Violation>& violations() const { return violations_; }

private:
    void record(uint64_t now_us, const char* rule, std::string detail);

    std::vector<Violation> violations_;
    bool write_strobe_ = false;
    uint64_t write_strobe_since_us_ = 0;
    SocketPins pins_{};
    uint64_t write_pulse_since_us_ = 0;
    bool two_drivers_ = false;
    bool bus_fight_ = false;
};

}  // namespace simulator
