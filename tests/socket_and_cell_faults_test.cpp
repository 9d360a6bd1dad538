// The simulator's faults on the chip's side of the 8255: the traces to the
// socket (an address or data line stuck, open or shorted) and the cells'
// own faults (a bit that cannot rise or fall, a write coupled to another bit,
// two addresses reaching one cell), each seen through the cell routines as a
// program sees it and in the chip's storage as a multimeter would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/cable_check.h"
#include "hardware/earom_cells.h"
#include "simulator/chip_fault_text.h"
#include "tests/support/fault_plans.h"
#include "tests/support/program_rig.h"

using fakes::ProgramRig;
using fakes::plan_faults;

namespace {

int read_cell(ProgramRig& rig, int address) {
    int value = -1;
    rig.call([&] { value = READ_EAROM(address); });
    return value;
}

void write_cell(ProgramRig& rig, int address, int value) {
    rig.call([&] { WRITE_EAROM(static_cast<int16_t>(address), static_cast<int16_t>(value)); });
}

struct FaultCase {
    const char* fault;
    // What the test does, and what it then expects of the storage and of reads.
    std::function<void(ProgramRig&)> check;
};

TEST(SocketAndCellFaults, EachActsAtItsPinsAndInItsCells) {
    const FaultCase cases[] = {
        {"address-stuck:A7:0",
         [](ProgramRig& rig) {
             write_cell(rig, 0x080, 0x12);
             EXPECT_EQ(rig.programmer.cell(0x000), 0x12);
             EXPECT_EQ(rig.programmer.cell(0x080), 0xFF);
             EXPECT_EQ(read_cell(rig, 0x000), 0x12);
         }},
        {"address-stuck:7:1",
         [](ProgramRig& rig) {
             write_cell(rig, 0x000, 0x34);
             EXPECT_EQ(rig.programmer.cell(0x080), 0x34);
             EXPECT_EQ(rig.programmer.cell(0x000), 0xFF);
             EXPECT_EQ(read_cell(rig, 0x080), 0x34);
         }},
        // The chip's floating input is pulled down: as stuck at 0.
        {"address-open:A10",
         [](ProgramRig& rig) {
             write_cell(rig, 0x7FF, 0x56);
             EXPECT_EQ(rig.programmer.cell(0x3FF), 0x56);
             EXPECT_EQ(read_cell(rig, 0x3FF), 0x56);
         }},
        // The line driven low wins: A3 alone or A4 alone reaches neither.
        {"address-short:A3:A4",
         [](ProgramRig& rig) {
             write_cell(rig, 0x008, 0x01);
             write_cell(rig, 0x010, 0x02);
             write_cell(rig, 0x018, 0x03);
             EXPECT_EQ(rig.programmer.cell(0x000), 0x02);
             EXPECT_EQ(rig.programmer.cell(0x008), 0xFF);
             EXPECT_EQ(rig.programmer.cell(0x010), 0xFF);
             EXPECT_EQ(rig.programmer.cell(0x018), 0x03);
         }},
        {"chip-data-stuck:D2:0",
         [](ProgramRig& rig) {
             write_cell(rig, 0x100, 0xFF);
             EXPECT_EQ(rig.programmer.cell(0x100), 0xFB);
             rig.programmer.set_cell(0x101, 0xFF);
             EXPECT_EQ(read_cell(rig, 0x101), 0xFB);
         }},
        {"chip-data-stuck:2:1",
         [](ProgramRig& rig) {
             write_cell(rig, 0x100, 0x00);
             EXPECT_EQ(rig.programmer.cell(0x100), 0x04);
             rig.programmer.set_cell(0x101, 0x00);
             EXPECT_EQ(read_cell(rig, 0x101), 0x04);
         }},
        // Pulled up at both ends: the chip stores 1, the 8255 reads 1.
        {"chip-data-open:D5",
         [](ProgramRig& rig) {
             write_cell(rig, 0x100, 0x00);
             EXPECT_EQ(rig.programmer.cell(0x100), 0x20);
             rig.programmer.set_cell(0x101, 0x00);
             EXPECT_EQ(read_cell(rig, 0x101), 0x20);
         }},
        {"chip-data-short:D1:D2",
         [](ProgramRig& rig) {
             write_cell(rig, 0x100, 0x02);
             EXPECT_EQ(rig.programmer.cell(0x100), 0x00);
             write_cell(rig, 0x101, 0x06);
             EXPECT_EQ(rig.programmer.cell(0x101), 0x06);
             rig.programmer.set_cell(0x102, 0x04);
             EXPECT_EQ(read_cell(rig, 0x102), 0x00);
         }},
        {"transition:0A0:3:rise",
         [](ProgramRig& rig) {
             rig.programmer.set_cell(0x0A0, 0x00);
             write_cell(rig, 0x0A0, 0xFF);
             EXPECT_EQ(rig.programmer.cell(0x0A0), 0xF7);
             rig.programmer.set_cell(0x0A0, 0xFF);
             write_cell(rig, 0x0A0, 0x00);  // a fall works
             EXPECT_EQ(rig.programmer.cell(0x0A0), 0x00);
         }},
        {"transition:0A0:3:fall",
         [](ProgramRig& rig) {
             write_cell(rig, 0x0A0, 0x00);
             EXPECT_EQ(rig.programmer.cell(0x0A0), 0x08);
             rig.programmer.set_cell(0x0A0, 0x00);
             write_cell(rig, 0x0A0, 0xFF);  // a rise works
             EXPECT_EQ(rig.programmer.cell(0x0A0), 0xFF);
         }},
        // Only a write that changes the aggressor's bit inverts the victim's.
        {"coupling:3F1:2:3F0:2",
         [](ProgramRig& rig) {
             rig.programmer.set_cell(0x3F1, 0x00);
             rig.programmer.set_cell(0x3F0, 0x00);
             write_cell(rig, 0x3F1, 0x04);
             EXPECT_EQ(rig.programmer.cell(0x3F0), 0x04);
             write_cell(rig, 0x3F1, 0x05);
             EXPECT_EQ(rig.programmer.cell(0x3F0), 0x04);
             write_cell(rig, 0x3F1, 0x01);
             EXPECT_EQ(rig.programmer.cell(0x3F0), 0x00);
         }},
        {"coupling:10:0:10:7",
         [](ProgramRig& rig) {
             rig.programmer.set_cell(0x010, 0x00);
             write_cell(rig, 0x010, 0x01);
             EXPECT_EQ(rig.programmer.cell(0x010), 0x81);
         }},
        {"decoder:200:600",
         [](ProgramRig& rig) {
             write_cell(rig, 0x600, 0x42);
             EXPECT_EQ(rig.programmer.cell(0x200), 0x42);
             EXPECT_EQ(rig.programmer.cell(0x600), 0xFF);
             write_cell(rig, 0x200, 0x43);
             EXPECT_EQ(read_cell(rig, 0x600), 0x43);
         }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        ProgramRig rig;
        plan_faults(rig, {c.fault});
        c.check(rig);
        EXPECT_TRUE(rig.programmer.violations().empty());
    }
}

// The cable check reads the 8255's latches back: the board past the 8255 is
// beyond what it sees, so every socket fault passes it.
TEST(SocketAndCellFaults, TheSelfTestSeesNoSocketFault) {
    for (const char* fault : {"address-stuck:A0:1", "address-open:A9", "address-short:A0:A10", "chip-data-stuck:D7:0",
                              "chip-data-open:D0", "chip-data-short:D3:D4"}) {
        SCOPED_TRACE(fault);
        ProgramRig rig;
        plan_faults(rig, {fault});
        EXPECT_EQ(rig.run({"--self-test"}), 0) << rig.files.standard_output << rig.files.standard_error;
    }
}

}  // namespace
