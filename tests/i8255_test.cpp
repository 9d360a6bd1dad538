// The 8255 model on its own: control words, port latches, and the strobe edges.
#include <gtest/gtest.h>

#include <vector>

#include "simulator/i8255.h"

namespace {

using simulator::BusControl;
using simulator::I8255;
using simulator::Register8255;
using simulator::RegisterWrite;

constexpr Register8255 A = Register8255::PORT_A, B = Register8255::PORT_B, C = Register8255::PORT_C,
                       D = Register8255::CONTROL;

// One whole write cycle: strobe asserted, then released.
void write(I8255& ppi, Register8255 target, uint8_t value) {
    // The first call only asserts the write strobe. The second releases it with the same register
    // and value on the bus, and that edge is where the model takes the write.
    ppi.drive_bus({true, false, target}, value);
    ppi.drive_bus({false, false, target}, value);
}

TEST(I8255, ControlWordsSetDirectionsAndLatches) {
    struct Case {
        const char* name;
        std::vector<RegisterWrite> writes;
        uint8_t mode, outputs_a, outputs_b, outputs_c, latch_a, latch_b, latch_c;
    };
    // In a control word with bit 7 clear, bits 3 to 1 choose a bit of port C and bit 0 is its new
    // level: 0Bh is 0000 1011, bit 5 to 1, so a latch of 07h becomes 27h. With bit 7 set the word
    // is a mode set, which clears the three latches.
    const Case cases[] = {
        {"after reset every port is an input", {}, 0x9B, 0x00, 0x00, 0x00, 0, 0, 0},
        {"80h: all outputs, latches cleared",
         {{D, 0x90}, {A, 0x12}, {B, 0x34}, {C, 0x56}, {D, 0x80}}, 0x80, 0xFF, 0xFF, 0xFF, 0, 0, 0},
        {"90h: port A input, latches cleared",
         {{D, 0x80}, {A, 0x12}, {B, 0x34}, {C, 0x56}, {D, 0x90}}, 0x90, 0x00, 0xFF, 0xFF, 0, 0, 0},
        {"9Bh: all inputs", {{D, 0x80}, {D, 0x9B}}, 0x9B, 0x00, 0x00, 0x00, 0, 0, 0},
        {"82h: port B input", {{D, 0x82}}, 0x82, 0xFF, 0x00, 0xFF, 0, 0, 0},
        {"88h: upper port C input", {{D, 0x88}}, 0x88, 0xFF, 0xFF, 0x0F, 0, 0, 0},
        {"81h: lower port C input", {{D, 0x81}}, 0x81, 0xFF, 0xFF, 0xF0, 0, 0, 0},
        {"ports take their values", {{D, 0x80}, {A, 0xA5}, {B, 0x5A}, {C, 0x07}}, 0x80, 0xFF, 0xFF, 0xFF,
         0xA5, 0x5A, 0x07},
        {"an input port's latch still takes a value", {{D, 0x90}, {A, 0x3C}}, 0x90, 0x00, 0xFF, 0xFF, 0x3C, 0, 0},
        {"0Bh sets bit 5 and keeps the address bits", {{D, 0x90}, {C, 0x07}, {D, 0x0B}}, 0x90, 0x00, 0xFF, 0xFF,
         0, 0, 0x27},
        {"0Ah resets bit 5", {{D, 0x80}, {D, 0x0B}, {D, 0x0A}}, 0x80, 0xFF, 0xFF, 0xFF, 0, 0, 0x00},
        {"0Dh sets bit 6", {{D, 0x80}, {C, 0x03}, {D, 0x0D}}, 0x80, 0xFF, 0xFF, 0xFF, 0, 0, 0x43},
        {"0Ch resets bit 6 only", {{D, 0x80}, {C, 0xFF}, {D, 0x0C}}, 0x80, 0xFF, 0xFF, 0xFF, 0, 0, 0xBF},
        {"a bit set/reset word leaves the mode alone", {{D, 0x90}, {D, 0x0B}, {D, 0x0D}}, 0x90, 0x00, 0xFF, 0xFF,
         0, 0, 0x60},
        {"a mode set clears a bit set by bit set/reset", {{D, 0x80}, {D, 0x0D}, {D, 0x80}}, 0x80, 0xFF, 0xFF, 0xFF,
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        I8255 ppi;
        // The writes run in order on a model fresh from reset. Where a case ends with a mode set,
        // the earlier writes give the latches something to lose.
        for (const RegisterWrite& w : c.writes) write(ppi, w.target, w.value);
        EXPECT_EQ(ppi.mode_word(), c.mode);
        // Port A changes direction as a whole, so its mask is either 00h or FFh and tells the
        // direction by itself.
        EXPECT_EQ(ppi.port_a_is_input(), c.outputs_a == 0x00);
        EXPECT_EQ(ppi.output_mask(A), c.outputs_a);
        EXPECT_EQ(ppi.output_mask(B), c.outputs_b);
        EXPECT_EQ(ppi.output_mask(C), c.outputs_c);
        EXPECT_EQ(ppi.latch(A), c.latch_a);
        EXPECT_EQ(ppi.latch(B), c.latch_b);
        EXPECT_EQ(ppi.latch(C), c.latch_c);
    }
}

TEST(I8255, AWriteIsTakenOnceOnTheEdgeThatReleasesTheStrobeWithTheBusOfThatMoment) {
    I8255 ppi;
    write(ppi, D, 0x80);
    EXPECT_FALSE(ppi.drive_bus({false, false, B}, 0x11));  // released and still released: no edge
    EXPECT_FALSE(ppi.drive_bus({true, false, B}, 0x11));   // asserting takes nothing
    EXPECT_FALSE(ppi.drive_bus({true, false, B}, 0x22));   // the bus moves under the strobe
    EXPECT_EQ(ppi.latch(B), 0x00);

    // The value taken is 22h, which was on the bus at the release, not the 11h that was there when
    // the strobe was first asserted.
    const auto taken = ppi.drive_bus({false, false, B}, 0x22);
    // An assertion that stops the test, since the next lines read through the result and it must
    // not be empty.
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->target, B);
    EXPECT_EQ(taken->value, 0x22);
    EXPECT_EQ(ppi.latch(B), 0x22);

    EXPECT_FALSE(ppi.drive_bus({false, false, B}, 0x33));  // a second release is no edge
    EXPECT_FALSE(ppi.drive_bus({false, true, B}, 0x44));   // nor is the read strobe
    EXPECT_FALSE(ppi.drive_bus({false, false, B}, 0x44));
    EXPECT_EQ(ppi.latch(B), 0x22);

    // The register is the one selected while the strobe was asserted.
    ppi.drive_bus({true, false, A}, 0x55);
    // The strobe was asserted with port A selected. Port C is on the address lines only at the
    // release, so the write still belongs to A.
    const auto moved = ppi.drive_bus({false, false, C}, 0x55);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->target, A);
}

TEST(I8255, OnlyTheReadStrobeDrivesTheBusWithInputPinsOrOutputLatches) {
    I8255 ppi;
    write(ppi, D, 0x90);
    write(ppi, C, 0x05);
    // The write above ended with both strobes released, so the model leaves the bus alone.
    EXPECT_FALSE(ppi.bus_output(0x5A, 0, 0));  // no read strobe

    // The second flag of the bus control is the read strobe. The FFh is only what the bus carries
    // here; the answer below must come from the pins or the latch instead.
    ppi.drive_bus({false, true, A}, 0xFF);
    EXPECT_EQ(ppi.bus_output(0x5A, 0, 0), 0x5A);  // port A input: its pins
    ppi.drive_bus({false, true, C}, 0xFF);
    // The pins of port C are given as F0h, yet 05h comes back: under 90h the whole of port C is an
    // output, so no pin shows through.
    EXPECT_EQ(ppi.bus_output(0x5A, 0, 0xF0), 0x05);  // port C output: its latch
    ppi.drive_bus({false, true, D}, 0xFF);
    EXPECT_FALSE(ppi.bus_output(0x5A, 0, 0));  // the control register cannot be read

    // This mode set clears the latch of port C, so the 0Fh has to be written after it.
    write(ppi, D, 0x88);  // upper port C input, lower output
    write(ppi, C, 0x0F);
    ppi.drive_bus({false, true, C}, 0xFF);
    // The two halves of port C have different sources: the upper four bits come from the pins
    // (A0h), the lower four from the latch (0Fh), together AFh.
    EXPECT_EQ(ppi.bus_output(0, 0, 0xA0), 0xAF);
}

}  // namespace
