// The one description of the cable against the printer port's and the board's
// facts, spelled out here on purpose: a slip in seam/programmer_cable.h would
// otherwise reach the bridge, the backends and the simulated board alike.
#include <gtest/gtest.h>

#include "hardware/port_bridge.h"
#include "seam/programmer_cable.h"
#include "simulator/cable_decoding.h"

namespace {

using simulator::Register8255;

TEST(ProgrammerCable, EachLineHasItsRegisterBitInversionAndConnectorPin) {
    const struct {
        const CABLE_LINE& line;
        const char* name;
        uint16_t register_address;
        int bit;
        bool inverted;
        int pin;
    } lines[] = {
        {WRITE_STROBE_LINE, "STROBE", 0x37A, 0, true, 1},
        {READ_STROBE_LINE, "AUTO FEED", 0x37A, 1, true, 14},
        {SELECT_A0_LINE, "INIT", 0x37A, 2, false, 16},
        {SELECT_A1_LINE, "SELECT IN", 0x37A, 3, true, 17},
        {READY_LINE, "BUSY", 0x379, 7, true, 11},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.name);
        EXPECT_STREQ(l.line.name, l.name);
        EXPECT_EQ(l.line.register_address, l.register_address);
        EXPECT_EQ(l.line.bit, l.bit);
        EXPECT_EQ(l.line.inverted, l.inverted);
        EXPECT_EQ(l.line.pin, l.pin);
    }
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(DATA_LINE_PINS[bit], 2 + bit) << "D" << bit;
    EXPECT_EQ(PRINTER_DATA_REGISTER, 0x378);
    EXPECT_EQ(PRINTER_STATUS_REGISTER, 0x379);
    EXPECT_EQ(PRINTER_CONTROL_REGISTER, 0x37A);
}

TEST(ProgrammerCable, ControlValuesSelectTheRegistersStrobeAndTurnTheDataLinesAround) {
    EXPECT_EQ(SELECT_PORT_A, 8);
    EXPECT_EQ(SELECT_PORT_B, 12);
    EXPECT_EQ(SELECT_PORT_C, 0);
    EXPECT_EQ(SELECT_CONTROL_WORD, 4);
    EXPECT_EQ(WRITE_STROBE, 1);
    EXPECT_EQ(READ_STROBE, 2);
    EXPECT_EQ(DATA_LINES_RELEASED, 0x20);
    EXPECT_EQ(STATUS_CHIP_READY, 0x80);
    // The port C bit words the chip's read enable (bit 5) and write pulse (bit 6) take.
    EXPECT_EQ(SET_READ_ENABLE, 0x0B);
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
        const simulator::BusControl bus = simulator::decode_control_register(v.control);
        EXPECT_EQ(bus.selected, v.selected);
        EXPECT_EQ(bus.write_strobe, v.write_strobe);
        EXPECT_EQ(bus.read_strobe, v.read_strobe);
    }
    EXPECT_EQ(simulator::status_register(true), 0xFF);
    EXPECT_EQ(simulator::status_register(false), 0x7F);
}

}  // namespace
