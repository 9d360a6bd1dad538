/*
 * Turns successive snapshots of the bus, the data lines and the socket into a list of violations.
 * The observers compare new levels with those kept from their previous call, so a lasting conflict
 * is recorded once, when it starts, and a pulse's width is judged when it ends. They need to be
 * called in time order and after each change, or edges and durations are lost.
 */
#include "simulator/protocol_checker.h"

#include <cstdio>

namespace simulator {
namespace {

// Both values arrive as unsigned long long, so patterns need the ll conversions. A pattern may
// ignore b, and text beyond 95 characters is cut off.
std::string format(const char* pattern, unsigned long long a, unsigned long long b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

void ProtocolChecker::record(uint64_t now_us, const char* rule, std::string detail) {
    violations_.push_back({now_us, rule, std::move(detail)});
}

void ProtocolChecker::observe_bus(uint64_t now_us, const BusControl& lines,
                                  const std::optional<RegisterWrite>& write) {
    if (lines.write_strobe && !write_strobe_) write_strobe_since_us_ = now_us;
    // Exactly 1000 us passes; 999 us is recorded.
    if (!lines.write_strobe && write_strobe_ && now_us - write_strobe_since_us_ < MIN_WRITE_STROBE_US) {
        record(now_us, RULE_STROBE_TOO_SHORT, format("asserted for %llu us", now_us - write_strobe_since_us_));
    }
    write_strobe_ = lines.write_strobe;

    if (write && write->target == Register8255::CONTROL && is_mode_other_than_0(write->value)) {
        record(now_us, RULE_MODE_NOT_0, format("control word %02llXh", write->value));
    }
}

void ProtocolChecker::observe_data_lines(uint64_t now_us, uint8_t pc_driven_lines, bool ppi_drives,
                                         uint8_t control_register) {
    const bool fight = ppi_drives && pc_driven_lines != 0;
    if (fight && !bus_fight_) {
        record(now_us, RULE_BUS_FIGHT,
               format("control register %02llXh, PC driving lines %02llXh", control_register, pc_driven_lines));
    }
    // Kept so that a fight is recorded again only after it has stopped in between.
    bus_fight_ = fight;
}

void ProtocolChecker::observe_socket(uint64_t now_us, const SocketPins& pins, bool port_a_is_input,
                                     bool chip_busy) {
    if (pins.write_pulse && !pins_.write_pulse) {
        write_pulse_since_us_ = now_us;
        if (port_a_is_input) {
            record(now_us, RULE_PULSE_WITH_PORT_A_INPUT, format("at address %llu", unsigned(pins.address)));
        }
        if (chip_busy) record(now_us, RULE_PULSE_WHILE_BUSY, format("at address %llu", unsigned(pins.address)));
    }
    if (!pins.write_pulse && pins_.write_pulse && now_us - write_pulse_since_us_ < MIN_WRITE_PULSE_US) {
        record(now_us, RULE_PULSE_TOO_SHORT, format("high for %llu us", now_us - write_pulse_since_us_));
    }
    // Tests the pulse level before this change: an address moving together with the falling edge
    // counts, one arriving with the rising edge does not.
    if (pins_.write_pulse && pins.address != pins_.address) {
        record(now_us, RULE_ADDRESS_MOVED_DURING_PULSE,
               format("from %llu to %llu", unsigned(pins_.address), unsigned(pins.address)));
    }
    const bool two_drivers = pins.read_enable && !port_a_is_input;
    if (two_drivers && !two_drivers_) {
        record(now_us, RULE_TWO_DATA_DRIVERS, format("at address %llu", unsigned(pins.address)));
    }
    two_drivers_ = two_drivers;
    // Stored last, because the edge and address checks above need the former pins.
    pins_ = pins;
}

}  // namespace simulator
