// The program on both kinds of PC printer port: today's bidirectional one,
// whose data lines must be turned around before the 8255 may drive them, and
// the first PC's, which reads the pins through its weak drivers. Every
// operation works on both without a breach of the cable protocol; the read
// cycle that leaves the PC driving its lines reads nothing but the PC's own
// latch on a bidirectional port, and fights the 8255 for the lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "hardware/earom_cells.h"
#include "programs/program_run.h"
#include "tests/support/child_process.h"
#include "tests/support/program_rig.h"

namespace {

using fakes::ProgramRig;
using simulator::PcPortKind;

const struct {
    const char* name;
    PcPortKind kind;
} PORT_KINDS[] = {{"bidirectional", PcPortKind::BIDIRECTIONAL}, {"original", PcPortKind::ORIGINAL}};

void expect_no_violation(const ProgramRig& rig) {
    for (const auto& v : rig.programmer.violations()) ADD_FAILURE() << v.rule << ": " << v.detail;
}

TEST(PcPortKinds, BurnVerifyExamineAndFillWorkOnBothWithoutABusFight) {
    for (const auto& port : PORT_KINDS) {
        SCOPED_TRACE(port.name);
        ProgramRig rig;
        rig.programmer.set_port_kind(port.kind);

        ASSERT_EQ(rig.run({"examples/counter.hex"}), 0);
        EXPECT_EQ(rig.keyboard.transcript.find("TRY AGAIN"), std::string::npos);
        const uint8_t first_byte = rig.programmer.cell(0);
        EXPECT_EQ(first_byte, 0x03);

        // Verify against the same file, then examine the first 16 addresses.
        rig.clear_records();
        rig.keyboard.line("B").line("examples/counter.hex").line("").line("C").line("0").line("F").line("B").line("")
            .line("").line("Q");
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(rig.keyboard.transcript.find("MISMATCH DETECTED"), std::string::npos) << rig.keyboard.transcript;
        EXPECT_NE(rig.keyboard.transcript.find("0000"), std::string::npos);

        rig.clear_records();
        rig.keyboard.line("D").line("A5").line("Q");
        EXPECT_EQ(rig.run(), 0);
        for (int address = 0; address < 2048; ++address) ASSERT_EQ(rig.programmer.cell(address), 0xA5) << address;
        EXPECT_EQ(rig.keyboard.transcript.find("TRY AGAIN"), std::string::npos);
        expect_no_violation(rig);
    }
}

TEST(PcPortKinds, EveryBatchOperationWorksOnBothWithoutABusFight) {
    const std::string backup = std::string(::testing::TempDir()) + "/port-kinds-backup-" + std::to_string(getpid()) + ".hex";
    const struct {
        std::vector<std::string> arguments;
        int status;
    } runs[] = {
        {{"--blank-check"}, 0},
        {{"--write=examples/counter.hex"}, 0},
        {{"--verify=examples/counter.hex"}, 0},
        {{"--verify=examples/counter-patched.hex"}, 3},
        {{"--read=" + backup, "--force"}, 0},
        {{"--blank-check"}, 3},
        {{"--fill=5A", "--only-changed"}, 0},
        {{"--write=" + backup, "--only-changed"}, 0},
        {{"--verify=examples/counter.hex"}, 0},
        {{"--self-test"}, 0},
    };
    for (const auto& port : PORT_KINDS) {
        SCOPED_TRACE(port.name);
        ProgramRig rig;
        rig.programmer.set_port_kind(port.kind);
        for (const auto& run : runs) {
            SCOPED_TRACE(run.arguments.front());
            rig.files.standard_output.clear();
            rig.files.standard_error.clear();
            EXPECT_EQ(rig.run(run.arguments), run.status) << rig.files.standard_error;
        }
        expect_no_violation(rig);
    }
    std::remove(backup.c_str());
}

TEST(PcPortKinds, EaromSimTakesThePortKindAndReportsNoBreachOnEither) {
    const std::string sim = fakes::build_dir() + "/earom-sim";
    for (const char* kind : {"--pc-port=bidirectional", "--pc-port=original"}) {
        SCOPED_TRACE(kind);
        const fakes::ChildRun burn = fakes::run_child({sim, kind, "examples/counter.hex"}, "", 20'000, {}, true);
        EXPECT_EQ(burn.status, 0) << burn.output;
        EXPECT_EQ(burn.output.find("breached"), std::string::npos) << burn.output;
        const fakes::ChildRun test = fakes::run_child({sim, kind, "--self-test"}, "", 20'000, {}, true);
        EXPECT_EQ(test.status, 0) << test.output;
        EXPECT_EQ(test.output.find("breached"), std::string::npos) << test.output;
    }
}

// Control bit 5 never reaches the cable: the read cycle 8, 0Ah, read, 8, 4
// that leaves the PC's data lines driven throughout.
class DirectionBitDropped final : public platform::PrinterPort {
public:
    explicit DirectionBitDropped(platform::PrinterPort& inner) : inner_(inner) {}
    void write(uint16_t io_address, uint8_t value) override {
        inner_.write(io_address, io_address == PRINTER_CONTROL_REGISTER ? value & ~0x20 : value);
    }
    uint8_t read(uint16_t io_address) override { return inner_.read(io_address); }

private:
    platform::PrinterPort& inner_;
};

TEST(PcPortKinds, TheReadCycleThatKeepsThePcDrivingReadsOnlyFFhOnABidirectionalPortAndFightsTheBus) {
    ProgramRig rig;
    DirectionBitDropped cable{rig.programmer};
    const platform::Backends backends{&cable, &rig.clock, &rig.speaker, &rig.keyboard, &rig.files};

    // Cells that hold other values read as the PC's own FFh latch.
    for (int address = 0; address < 16; ++address) rig.programmer.set_cell(address, uint8_t(address * 17));
    platform::install(backends);
    for (int address = 0; address < 16; ++address) {
        int value = -1;
        try {
            value = READ_EAROM(address);
        } catch (const platform::ProgramEnd&) {
        }
        EXPECT_EQ(value, 0xFF) << address;
    }
    ASSERT_FALSE(rig.programmer.violations().empty());
    for (const auto& v : rig.programmer.violations()) EXPECT_EQ(v.rule, simulator::RULE_BUS_FIGHT) << v.detail;

    // A burn then fails at its first byte that is not FFh.
    std::vector<const char*> argv{"earom-sim", "examples/counter.hex"};
    RUN_PROGRAM_ON(backends, int(argv.size()), argv.data());
    EXPECT_NE(rig.keyboard.transcript.find("TRY AGAIN, BAD EAROM WRITE !!!!!!!!!"), std::string::npos)
        << rig.keyboard.transcript;

    // The same cycle on the first PC's port reads the pins and fights nothing:
    // its FFh latch gives way to the 8255.
    ProgramRig original;
    original.programmer.set_port_kind(PcPortKind::ORIGINAL);
    DirectionBitDropped original_cable{original.programmer};
    std::vector<const char*> burn{"earom-sim", "examples/counter.hex"};
    EXPECT_EQ(RUN_PROGRAM_ON({&original_cable, &original.clock, &original.speaker, &original.keyboard, &original.files},
                             int(burn.size()), burn.data()),
              0);
    EXPECT_EQ(original.keyboard.transcript.find("TRY AGAIN"), std::string::npos);
    expect_no_violation(original);
}

}  // namespace
