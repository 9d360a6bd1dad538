// An Intel 8255 programmable peripheral interface in mode 0, as the programmer
// board uses it: ports A, B and C as plain latched outputs or plain inputs.
//
// The 8255 takes a register write on the edge that releases its write strobe,
// with the data bus and register select present during the strobe. It only acts
// on real transitions of its inputs, so a strobe held or released twice writes
// once.
#pragma once

#include <cstdint>
#include <optional>

namespace simulator {

// The register selected by A1 A0.
enum class Register8255 : uint8_t { PORT_A = 0, PORT_B = 1, PORT_C = 2, CONTROL = 3 };

// The 8255's bus-side inputs, with the strobes as "asserted" (their pins low).
struct BusControl {
    bool write_strobe = false;
    bool read_strobe = false;
    Register8255 selected = Register8255::PORT_A;
};

// Control word, bit 7 set: mode set.
inline constexpr uint8_t CONTROL_MODE_SET = 0x80;
inline constexpr uint8_t CONTROL_GROUP_A_MODE = 0x60;  // bits 6-5: 00 mode 0, 01 mode 1, 1x mode 2
inline constexpr uint8_t CONTROL_PORT_A_INPUT = 0x10;
inline constexpr uint8_t CONTROL_PORT_C_UPPER_INPUT = 0x08;  // PC4-PC7
inline constexpr uint8_t CONTROL_GROUP_B_MODE = 0x04;        // 0 mode 0, 1 mode 1
inline constexpr uint8_t CONTROL_PORT_B_INPUT = 0x02;
inline constexpr uint8_t CONTROL_PORT_C_LOWER_INPUT = 0x01;  // PC0-PC3
// Control word, bit 7 clear: set or reset one bit of port C.
inline constexpr uint8_t CONTROL_BIT_NUMBER = 0x0E;  // bits 3-1: which bit of port C
inline constexpr int CONTROL_BIT_NUMBER_SHIFT = 1;
inline constexpr uint8_t CONTROL_BIT_SET = 0x01;     // 1 sets the bit, 0 resets it

// After a reset the 8255 is in mode 0 with every port an input.
inline constexpr uint8_t CONTROL_WORD_AT_RESET = 0x9B;

// True for a mode-set word asking for mode 1 or 2 in either group.
constexpr bool is_mode_other_than_0(uint8_t control_word) {
    return (control_word & CONTROL_MODE_SET) != 0 &&
           (control_word & (CONTROL_GROUP_A_MODE | CONTROL_GROUP_B_MODE)) != 0;
}

struct RegisterWrite {
    Register8255 target;
    uint8_t value;
};

class I8255 {
public:
    // Presents new levels on the bus inputs. Returns the register write taken
    // when this change released the write strobe.
    std::optional<RegisterWrite> drive_bus(const BusControl& lines, uint8_t data_bus);

    // What the 8255 drives onto the data bus while the read strobe is asserted,
    // given the levels on its port pins; nothing otherwise (and nothing for the
    // control register, which cannot be read).
    std::optional<uint8_t> bus_output(uint8_t pins_a, uint8_t pins_b, uint8_t pins_c) const;
    // Whether the lines last driven make the 8255 drive the data bus.
    bool drives_bus() const { return lines_.read_strobe && lines_.selected != Register8255::CONTROL; }

    // Takes a control word without a bus cycle.
    void preset(uint8_t control_word) { take({Register8255::CONTROL, control_word}); }

    uint8_t mode_word() const { return mode_word_; }
    uint8_t latch(Register8255 port) const { return latches_[index(port)]; }
    // The bits of a port that are outputs: FFh, 00h, or for port C one half.
    uint8_t output_mask(Register8255 port) const;
    bool port_a_is_input() const { return (mode_word_ & CONTROL_PORT_A_INPUT) != 0; }

private:
    static int index(Register8255 port) { return static_cast<int>(port); }
    void take(const RegisterWrite& write);

    BusControl lines_{};
    uint8_t mode_word_ = CONTROL_WORD_AT_RESET;
    uint8_t latches_[3] = {0, 0, 0};
};

}  // namespace simulator
