// The board seen from the printer port: the reset state, the pull resistors,
// the status register, the data register's reads, and a write pulse while busy.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "simulator/earom_chip.h"
#include "simulator/simulated_programmer.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr uint16_t DATA = 0x378, STATUS = 0x379, CONTROL = 0x37A;

// One 8255 register write as the bridge performs it, the strobe held 1 ms.
void write_8255(simulator::SimulatedProgrammer& board, fakes::VirtualClock& clock, uint8_t select, uint8_t value) {
    board.write(CONTROL, select);
    board.write(DATA, value);
    board.write(CONTROL, select + 1);
    clock.advance(1000);
    board.write(CONTROL, select);
}

TEST(SimulatedProgrammer, ANewBoardHasEveryPortAnInputAndThePulledDownLinesKeepTheChipIdle) {
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board(clock);
    EXPECT_EQ(board.mode_word(), 0x9B);
    write_8255(board, clock, 0, 0x67);  // port C latch: write pulse, read enable, A8-A10
    write_8255(board, clock, 12, 0xFF);
    EXPECT_FALSE(board.write_pulse());
    EXPECT_FALSE(board.read_enable());
    EXPECT_EQ(board.address_on_pins(), 0);
    EXPECT_EQ(board.data_lines(), 0xFF);  // pulled up
    EXPECT_EQ(board.write_pulses(), 0);
    EXPECT_TRUE(board.violations().empty());
}

TEST(SimulatedProgrammer, TheStatusRegisterReadsFFhWhenReadyAnd7FhWhileTheChipWrites) {
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board(clock);
    write_8255(board, clock, 4, 0x80);
    EXPECT_EQ(board.read(STATUS), 0xFF);
    write_8255(board, clock, 4, 0x0D);
    EXPECT_EQ(board.read(STATUS), 0x7F);  // busy from the rising edge
    clock.advance(1000);
    write_8255(board, clock, 4, 0x0C);
    clock.advance(simulator::EAROM_WRITE_TIME_US - 1);
    EXPECT_EQ(board.read(STATUS), 0x7F);
    clock.advance(1);
    EXPECT_EQ(board.read(STATUS), 0xFF);
    EXPECT_EQ(board.writes_stored(), 1);
}

TEST(SimulatedProgrammer, AWritePulseWhileTheChipIsBusyIsNotStored) {
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board(clock);
    write_8255(board, clock, 4, 0x80);  // all outputs, address 0
    for (const uint8_t value : {0x12, 0x34}) {
        write_8255(board, clock, 8, value);
        write_8255(board, clock, 4, 0x0D);  // write pulse up
        write_8255(board, clock, 4, 0x0C);  // and down: the second one falls inside the write time
    }
    clock.advance(2 * simulator::EAROM_WRITE_TIME_US);
    EXPECT_EQ(board.cell(0), 0x12);
    EXPECT_EQ(board.writes_stored(), 1);
}

// A refused pulse (the chip still busy) starts no write time of its own: the
// chip is ready when the stored write's time has passed.
TEST(SimulatedProgrammer, ARefusedPulseDoesNotLengthenTheWriteTime) {
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board(clock);
    write_8255(board, clock, 4, 0x80);
    write_8255(board, clock, 8, 0x12);
    write_8255(board, clock, 4, 0x0D);
    write_8255(board, clock, 4, 0x0C);
    const uint64_t fell = clock.now_us();  // the pulse fell as the strobe of its reset ended
    write_8255(board, clock, 4, 0x0D);
    write_8255(board, clock, 4, 0x0C);
    EXPECT_EQ(board.writes_stored(), 1);
    clock.advance(fell + simulator::EAROM_WRITE_TIME_US - clock.now_us());
    EXPECT_EQ(board.read(STATUS), 0xFF);
}

// Neither a board without power nor one whose cable is unplugged takes what
// the port writes: plugged in again, its 8255 is as it was.
TEST(SimulatedProgrammer, ABoardThatDoesNotAnswerTakesNothing) {
    for (const bool unplugged : {true, false}) {
        fakes::VirtualClock clock;
        simulator::SimulatedProgrammer board(clock);
        simulator::CableFaults faults;
        (unplugged ? faults.unplugged : faults.unpowered) = true;
        board.set_cable_faults(faults);
        write_8255(board, clock, 4, 0x80);
        write_8255(board, clock, 4, 0x0D);
        board.set_cable_faults({});
        EXPECT_EQ(board.mode_word(), 0x9B) << unplugged;
        EXPECT_EQ(board.write_pulses(), 0) << unplugged;
    }
}

// The board decodes the three registers only; any other address floats high.
TEST(SimulatedProgrammer, AnAddressBeyondThePortsRegistersReadsFFh) {
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board(clock);
    for (const uint16_t address : {0x377, 0x37B, 0x77A}) EXPECT_EQ(board.read(address), 0xFF) << address;
}

// Cells, bits and percentages that do not exist are refused, however they come.
TEST(SimulatedProgrammer, ACellBitOrPercentThatDoesNotExistIsRefused) {
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board(clock);
    for (const int address : {-1, 2048}) {
        EXPECT_THROW(board.cell(address), std::out_of_range) << address;
        EXPECT_THROW(board.set_cell(address, 0), std::out_of_range) << address;
    }
    EXPECT_NO_THROW(board.set_cell(2047, 0x12));
    EXPECT_EQ(board.cell(2047), 0x12);
    EXPECT_THROW(board.make_bit_flaky(1, 8, 10), std::out_of_range);
    EXPECT_THROW(board.make_bit_flaky(1, -1, 10), std::out_of_range);
    EXPECT_THROW(board.make_bit_flaky(1, 0, 101), std::out_of_range);
    EXPECT_THROW(board.make_bit_flaky(1, 0, -1), std::out_of_range);
    EXPECT_NO_THROW(board.make_bit_flaky(1, 7, 100));
    EXPECT_NO_THROW(board.make_bit_flaky(1, 0, 0));
    EXPECT_THROW(board.make_bit_fade(1, 8), std::out_of_range);
    EXPECT_THROW(board.make_bit_fade(1, -1), std::out_of_range);
    EXPECT_THROW(board.make_bit_fade(1, 0, 0), std::out_of_range);
    EXPECT_THROW(board.make_bit_fade(1, 0, 256), std::out_of_range);
    EXPECT_NO_THROW(board.make_bit_fade(1, 7));
    EXPECT_NO_THROW(board.make_bit_fade(1, 0, 255));
    for (const auto& [aggressor_bit, victim_bit] : {std::pair{8, 0}, {-1, 0}, {0, 8}, {0, -1}}) {
        EXPECT_THROW(board.couple_bits(1, aggressor_bit, 2, victim_bit), std::out_of_range)
            << aggressor_bit << " " << victim_bit;
    }
    EXPECT_NO_THROW(board.couple_bits(1, 7, 2, 0));
}

// How often a flaky bit reads wrong, over 10000 reads of its cell with the
// read enable up, each a new draw.
int wrong_reads(int percent, bool neighbour_read_first, std::vector<bool>* sequence = nullptr) {
    simulator::EaromChip chip;
    chip.faults.flaky_percent[5][0] = static_cast<uint8_t>(percent);
    chip.seed_flaky_reads(7);
    int wrong = 0;
    for (int i = 0; i < 10000; ++i) {
        if (neighbour_read_first) chip.apply(uint64_t(2 * i), {4, true, false, 0xFF});
        chip.apply(uint64_t(2 * i + 1), {5, true, false, 0xFF});
        const bool flipped = (*chip.data_output(5, true) & 1) == 0;
        wrong += flipped;
        if (sequence != nullptr) sequence->push_back(flipped);
    }
    return wrong;
}

TEST(EaromChip, AFlakyBitReadsWrongInItsShareOfReadsAndOnlyItsOwnReadsDrawForIt) {
    EXPECT_NEAR(wrong_reads(1, false), 100, 50);
    EXPECT_NEAR(wrong_reads(10, false), 1000, 150);
    EXPECT_NEAR(wrong_reads(50, false), 5000, 300);
    EXPECT_EQ(wrong_reads(100, false), 10000);
    EXPECT_EQ(wrong_reads(0, false), 0);
    // Reading a cell without a flaky bit takes no number from the source.
    std::vector<bool> alone, between;
    wrong_reads(50, false, &alone);
    wrong_reads(50, true, &between);
    EXPECT_EQ(alone, between);
}

TEST(SimulatedProgrammer, OnTheOriginalPortTheDataRegisterReadsItsLatchPulledDownByPortAWhileTheReadStrobeIsAsserted) {
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board(clock);
    board.set_port_kind(simulator::PcPortKind::ORIGINAL);
    board.set_cell(0x305, 0x3C);
    write_8255(board, clock, 4, 0x90);
    write_8255(board, clock, 0, 0x03);
    write_8255(board, clock, 12, 0x05);
    write_8255(board, clock, 4, 0x0B);
    EXPECT_EQ(board.data_lines(), 0x3C);

    board.write(DATA, 0xF0);
    board.write(CONTROL, 8);
    EXPECT_EQ(board.read(DATA), 0xF0);  // no read strobe: the PC's own latch
    board.write(CONTROL, 0x0A);
    EXPECT_EQ(board.read(DATA), 0x30);  // the latch, pulled down where port A is low
    board.write(DATA, 0xFF);
    EXPECT_EQ(board.read(DATA), 0x3C);
    board.write(CONTROL, 0x2A);  // bit 5 does nothing on this port
    EXPECT_EQ(board.read(DATA), 0x3C);
    board.write(CONTROL, 8);
    // Its latch held 0s while the 8255 drove the lines: those were fought over.
    ASSERT_EQ(board.violations().size(), 1u);
    EXPECT_EQ(board.violations()[0].rule, simulator::RULE_BUS_FIGHT);
    EXPECT_EQ(board.violations()[0].detail, "control register 0Ah, PC driving lines 0Fh");  // its 1s are weak
}

TEST(SimulatedProgrammer, OnABidirectionalPortTheDataRegisterReadsItsLatchUntilBit5ReleasesTheLines) {
    fakes::VirtualClock clock;
    simulator::SimulatedProgrammer board(clock);
    board.set_cell(0x305, 0x3C);
    write_8255(board, clock, 4, 0x90);
    write_8255(board, clock, 0, 0x03);
    write_8255(board, clock, 12, 0x05);
    write_8255(board, clock, 4, 0x0B);

    board.write(DATA, 0xF0);
    board.write(CONTROL, 0x28);
    EXPECT_EQ(board.read(DATA), 0xFF);  // released, nothing drives them: they float high
    board.write(CONTROL, 0x2A);
    EXPECT_EQ(board.read(DATA), 0x3C);  // what port A drives, whatever the latch holds
    board.write(CONTROL, 0x28);
    board.write(CONTROL, 0x04);
    EXPECT_EQ(board.read(DATA), 0xF0);  // forward again: the PC's own latch
    EXPECT_TRUE(board.violations().empty());

    // The read strobe while the PC still drives the lines: its latch reads back,
    // and the fight is reported.
    board.write(DATA, 0xFF);
    board.write(CONTROL, 0x08);
    board.write(CONTROL, 0x0A);
    EXPECT_EQ(board.read(DATA), 0xFF);
    ASSERT_EQ(board.violations().size(), 1u);
    EXPECT_EQ(board.violations()[0].rule, simulator::RULE_BUS_FIGHT);
    EXPECT_EQ(board.violations()[0].detail, "control register 0Ah, PC driving lines FFh");
}

}  // namespace
