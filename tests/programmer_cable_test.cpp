// The one description of the cable against the printer port's and the board's
// facts, spelled out here on purpose: a slip in seam/programmer_cable.h would
// otherwise reach the bridge, the backends and the simulated board alike.
#include <gtest/gtest.h>

#include <string>

#include "hardware/port_bridge.h"
#include "seam/programmer_cable.h"
#include "simulator/cable_decoding.h"

namespace {

using simulator::Register8255;

// Each row sets the header's own CABLE_LINE beside literal facts, so no expected value comes from
// the code under test. Board pin 0 for BUSY stands for no 8255 pin, since the chip's pins count
// from 1.
TEST(ProgrammerCable, EachLineHasItsRegisterBitInversionAndConnectorPin) {
    const struct {
        const CABLE_LINE& line;
        const char* name;
        uint16_t register_address;
        int bit;
        bool inverted;
        int pin;
        int board_pin;
    } lines[] = {
        {WRITE_STROBE_LINE, "STROBE", 0x37A, 0, true, 1, 36},
        {READ_STROBE_LINE, "AUTO FEED", 0x37A, 1, true, 14, 5},
        {SELECT_A0_LINE, "INIT", 0x37A, 2, false, 16, 9},
        {SELECT_A1_LINE, "SELECT IN", 0x37A, 3, true, 17, 8},
        {READY_LINE, "BUSY", 0x379, 7, true, 11, 0},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.name);
        EXPECT_STREQ(l.line.name, l.name);
        EXPECT_EQ(l.line.register_address, l.register_address);
        EXPECT_EQ(l.line.bit, l.bit);
        EXPECT_EQ(l.line.inverted, l.inverted);
        EXPECT_EQ(l.line.pin, l.pin);
        EXPECT_EQ(l.line.board_pin, l.board_pin);
    }
    // The two sets of pins run opposite ways: D0 is connector pin 2 and 8255 pin 34, D7 is
    // connector pin 9 and 8255 pin 27.
    for (int bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(DATA_LINE_PINS[bit], 2 + bit) << "D" << bit;
        EXPECT_EQ(PPI_DATA_BUS_PINS[bit], 34 - bit) << "D" << bit;
    }
    EXPECT_EQ(PRINTER_DATA_REGISTER, 0x378);
    EXPECT_EQ(PRINTER_STATUS_REGISTER, 0x379);
    EXPECT_EQ(PRINTER_CONTROL_REGISTER, 0x37A);
}

// The 8255's DIP-40 pinout, pin by pin, and the socket's lines on its ports.
TEST(ProgrammerCable, TheSocketsLinesNameThe8255PinsThatDriveThem) {
    // The index is the pin number. Entry 0 is null because pins count from 1, so a search has to
    // start at 1.
    const char* const pinout[41] = {
        nullptr, "PA3", "PA2", "PA1", "PA0", "/RD", "/CS", "GND", "A1",  "A0",  "PC7", "PC6", "PC5", "PC4",
        "PC0",   "PC1", "PC2", "PC3", "PB0", "PB1", "PB2", "PB3", "PB4", "PB5", "PB6", "PB7", "VCC", "D7",
        "D6",    "D5",  "D4",  "D3",  "D2",  "D1",  "D0",  "RESET", "/WR", "PA7", "PA6", "PA5", "PA4"};
    // Finds a port line's pin by its name: port_pin('C', 2) stops at "PC2", entry 16. Without a
    // match it returns 0, which is no pin's number.
    const auto port_pin = [&](char port, int bit) {
        for (int pin = 1; pin <= 40; ++pin) {
            if (pinout[pin][0] == 'P' && pinout[pin][1] == port && pinout[pin][2] == '0' + bit) return pin;
        }
        return 0;
    };
    for (int bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(PORT_A_PINS[bit], port_pin('A', bit)) << "PA" << bit;
        EXPECT_EQ(PORT_B_PINS[bit], port_pin('B', bit)) << "PB" << bit;
        EXPECT_EQ(PORT_C_PINS[bit], port_pin('C', bit)) << "PC" << bit;
        EXPECT_EQ(std::string(pinout[PPI_DATA_BUS_PINS[bit]]), "D" + std::to_string(bit));
    }
    EXPECT_STREQ(pinout[WRITE_STROBE_LINE.board_pin], "/WR");
    EXPECT_STREQ(pinout[READ_STROBE_LINE.board_pin], "/RD");
    EXPECT_STREQ(pinout[SELECT_A0_LINE.board_pin], "A0");
    EXPECT_STREQ(pinout[SELECT_A1_LINE.board_pin], "A1");
    for (int line = 0; line < SOCKET_ADDRESS_LINE_COUNT; ++line) {
        const SOCKET_LINE& a = SOCKET_ADDRESS_LINES[line];
        EXPECT_EQ(std::string(a.name), "A" + std::to_string(line));
        EXPECT_EQ(a.port, line < 8 ? 'B' : 'C');
        EXPECT_EQ(a.bit, line % 8);
        EXPECT_EQ(a.pin, port_pin(a.port, a.bit));
    }
    for (int line = 0; line < SOCKET_DATA_LINE_COUNT; ++line) {
        const SOCKET_LINE& d = SOCKET_DATA_LINES[line];
        EXPECT_EQ(std::string(d.name), "D" + std::to_string(line));
        EXPECT_EQ(d.port, 'A');
        EXPECT_EQ(d.bit, line);
        EXPECT_EQ(d.pin, port_pin('A', line));
    }
    // Literal pins, found without port_pin, so that a slip in the lookup or in pinout does not go
    // unseen.
    EXPECT_EQ(SOCKET_ADDRESS_LINES[10].pin, 16);  // PC2
    EXPECT_EQ(SOCKET_ADDRESS_LINES[7].pin, 25);   // PB7
    EXPECT_EQ(SOCKET_DATA_LINES[2].pin, 2);       // PA2
}

TEST(ProgrammerCable, ControlValuesSelectTheRegistersStrobeAndTurnTheDataLinesAround) {
    // The values follow from the inversions in the first test: bit 3 drives A1 inverted, bit 2
    // drives A0 as it is. Port A needs A1 = 0 and A0 = 0, so bit 3 is set and bit 2 clear: 8. Port
    // B adds A0 = 1: 12. Port C needs A1 = 1 and A0 = 0: 0. The control word needs both at 1: 4.
    EXPECT_EQ(SELECT_PORT_A, 8);
    EXPECT_EQ(SELECT_PORT_B, 12);
    EXPECT_EQ(SELECT_PORT_C, 0);
    EXPECT_EQ(SELECT_CONTROL_WORD, 4);
    // Both strobe lines are inverted, so a set bit pulls /WR or /RD low.
    EXPECT_EQ(WRITE_STROBE, 1);
    EXPECT_EQ(READ_STROBE, 2);
    EXPECT_EQ(DATA_LINES_RELEASED, 0x20);
    EXPECT_EQ(STATUS_CHIP_READY, 0x80);
    // The port C bit words the chip's read enable (bit 5) and write pulse (bit 6) take.
    EXPECT_EQ(SET_READ_ENABLE, 0x0B);
    // An 8255 bit word is twice the bit number, plus 1 to set it: bit 6 gives 0Dh to set and 0Ch
    // to reset.
    EXPECT_EQ(SET_WRITE_PULSE, 0x0D);
    EXPECT_EQ(RESET_WRITE_PULSE, 0x0C);

    // What the simulated board makes of them.
    const struct {
        uint8_t control;
        Register8255 selected;
        bool write_strobe, read_strobe;
    } values[] = {
        {0x08, Register8255::PORT_A, false, false}, {0x0C, Register8255::PORT_B, false, false},
        {0x00, Register8255::PORT_C, false, false}, {0x04, Register8255::CONTROL, false, false},
        {0x05, Register8255::CONTROL, true, false}, {0x0A, Register8255::PORT_A, false, true},
        {0x2A, Register8255::PORT_A, false, true},  {0x0D, Register8255::PORT_B, true, false},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(int(v.control));
        // Bit 5 must not disturb the decoding: 0Ah and 2Ah both give port A with the read strobe
        // up.
        const simulator::BusControl bus = simulator::decode_control_register(v.control);
        EXPECT_EQ(bus.selected, v.selected);
        EXPECT_EQ(bus.write_strobe, v.write_strobe);
        EXPECT_EQ(bus.read_strobe, v.read_strobe);
    }
    // Only bit 7, STATUS_CHIP_READY, tells the two bytes apart; the other seven read 1 either way.
    EXPECT_EQ(simulator::status_register(true), 0xFF);
    EXPECT_EQ(simulator::status_register(false), 0x7F);
}

}  // namespace
