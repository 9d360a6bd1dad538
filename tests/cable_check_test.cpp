// The cable check (--self-test) on a good board and on each cable fault the simulator has: the
// line per check, the diagnosis in the cable's terms, the status, and never a
// write pulse or a read enable at the chip's socket.
#include <gtest/gtest.h>

#include "programs/program_run.h"
#include "tests/support/bus_cycles.h"
#include "tests/support/program_rig.h"

namespace {

using fakes::ProgramRig;
using simulator::CableFaults;
using simulator::PcPortKind;
using simulator::SelectLine;

// Notes whether the socket ever saw the read enable or the write pulse.
class SocketWatch final : public platform::PrinterPort {
public:
    SocketWatch(platform::PrinterPort& inner, simulator::SimulatedProgrammer& board) : inner_(inner), board_(board) {}
    void write(uint16_t io_address, uint8_t value) override {
        inner_.write(io_address, value);
        touched_chip = touched_chip || board_.read_enable() || board_.write_pulse();
    }
    uint8_t read(uint16_t io_address) override { return inner_.read(io_address); }
    bool touched_chip = false;

private:
    platform::PrinterPort& inner_;
    simulator::SimulatedProgrammer& board_;
};

struct CableCheckRun {
    int status;
    std::string output, errors;
    std::vector<std::string> cycles;
    bool touched_chip;
    int write_pulses;
};

// A fresh board has its 8255 in the reset state (every port an input) until
// it takes a mode word; otherwise the board is as an earlier run left it (80h).
CableCheckRun cable_check(PcPortKind kind, const CableFaults& faults, bool fresh_board = false) {
    ProgramRig rig;
    if (fresh_board) rig.programmer.preset_mode(simulator::CONTROL_WORD_AT_RESET);
    rig.programmer.set_port_kind(kind);
    rig.programmer.set_cable_faults(faults);
    SocketWatch watch{rig.port, rig.programmer};
    std::vector<const char*> argv{"earom-sim", "--self-test"};
    const int status = RUN_PROGRAM_ON({&watch, &rig.clock, &rig.speaker, &rig.keyboard, &rig.files}, int(argv.size()),
                                      argv.data());
    return {status, rig.files.standard_output, rig.files.standard_error, fakes::bus_cycles(rig.port.trace),
            watch.touched_chip, rig.programmer.write_pulses()};
}

const PcPortKind BOTH_KINDS[] = {PcPortKind::BIDIRECTIONAL, PcPortKind::ORIGINAL};

TEST(CableCheck, AGoodBoardPassesEveryCheckOnBothPortKinds) {
    for (const PcPortKind kind : BOTH_KINDS) {
      for (const bool fresh_board : {false, true}) {
        SCOPED_TRACE(kind == PcPortKind::ORIGINAL ? "original" : "bidirectional");
        SCOPED_TRACE(fresh_board ? "fresh board" : "board in mode 80h");
        const CableCheckRun run = cable_check(kind, {}, fresh_board);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output,
                  "8255 answers on the data lines: yes\n"
                  "register select lines INIT (pin 16) and SELECT IN (pin 17): ok\n"
                  "port A (data to the chip), walking ones and zeros: ok\n"
                  "port B (low address lines), walking ones and zeros: ok\n"
                  "ready line BUSY (pin 11): ready\n"
                  "self-test passed: the port, the cable and the 8255 work\n");
        EXPECT_EQ(run.errors, "");
        EXPECT_FALSE(run.touched_chip);
        // Every 8255 write is to port A, port B or the mode word 80h: never port C.
        for (const std::string& cycle : run.cycles) {
            EXPECT_TRUE(cycle.rfind("A", 0) == 0 || cycle.rfind("B", 0) == 0 || cycle == "D<-80" ||
                        cycle.rfind("S->", 0) == 0)
                << cycle;
        }
        EXPECT_EQ(std::count(run.cycles.begin(), run.cycles.end(), "A->01"), 1);
        EXPECT_EQ(std::count(run.cycles.begin(), run.cycles.end(), "B->7F"), 1);
      }
    }
}

TEST(CableCheck, EachCableFaultGetsItsDiagnosisAndStatus1WithoutTouchingTheChip) {
    const auto faults = [](auto set) {
        CableFaults f;
        set(f);
        return f;
    };
    const std::string init_open =
        "port A reads back port B's pattern: INIT (pin 16) does not reach the 8255's A0 (pin 9); check that line of the cable";
    const std::string select_in_open = "port B reads FFh whatever was written: SELECT IN (pin 17) does not reach the "
                                       "8255's A1 (pin 8); check that line of the cable";
    const std::string ready_busy = "the ready line stays busy with no write in progress: BUSY (pin 11) is stuck busy; "
                                   "check that line and the chip in its socket";
    const struct {
        const char* fault;
        CableFaults faults;
        std::string diagnosis;
        bool fresh_board = false;
    } cases[] = {
        {"unplugged", faults([](CableFaults& f) { f.unplugged = true; }),
         "no 8255 answers: every read gives FFh whatever was written; check that the cable is plugged in at both ends "
         "and that the board has power"},
        {"unpowered", faults([](CableFaults& f) { f.unpowered = true; }),
         "no 8255 answers: every read gives 00h whatever was written; check that the cable is plugged in at both ends "
         "and that the board has power"},
        {"D3 stuck at 0", faults([](CableFaults& f) { f.data_stuck_at_zero = 0x08; }), "data line D3 (pin 5; 8255 D3, pin 31) stuck at 0"},
        {"D0 stuck at 1", faults([](CableFaults& f) { f.data_stuck_at_one = 0x01; }), "data line D0 (pin 2; 8255 D0, pin 34) stuck at 1"},
        {"D7 stuck at 0: the mode word is lost", faults([](CableFaults& f) { f.data_stuck_at_zero = 0x80; }),
         "data line D7 (pin 9; 8255 D7, pin 27) stuck at 0"},
        {"D1 and D2 shorted", faults([](CableFaults& f) { f.data_shorted = 0x06; }),
         "data lines D1 (pin 3; 8255 D1, pin 33) and D2 (pin 4; 8255 D2, pin 32) shorted together"},
        {"D4 and D7 shorted", faults([](CableFaults& f) { f.data_shorted = 0x90; }),
         "data lines D4 (pin 6; 8255 D4, pin 30) and D7 (pin 9; 8255 D7, pin 27) shorted together"},
        {"D4 and D7 shorted on a fresh board: the mode word is lost", faults([](CableFaults& f) { f.data_shorted = 0x90; }),
         "the 8255 does not take its mode word (80h): ports A and B read the same whatever is written; check data "
         "line D7 (pin 9; 8255 D7, pin 27) for a short to another line",
         true},
        {"D7 stuck at 0 on a fresh board", faults([](CableFaults& f) { f.data_stuck_at_zero = 0x80; }),
         "data line D7 (pin 9; 8255 D7, pin 27) stuck at 0", true},
        {"INIT open", faults([](CableFaults& f) { f.select_open = SelectLine::INIT_A0; }), init_open},
        {"SELECT IN open", faults([](CableFaults& f) { f.select_open = SelectLine::SELECT_IN_A1; }), select_in_open},
        {"ready stuck busy", faults([](CableFaults& f) { f.ready_stuck_busy = true; }), ready_busy},
        // The ready line is checked even when the select lines fail.
        {"INIT open, ready stuck busy",
         faults([](CableFaults& f) {
             f.select_open = SelectLine::INIT_A0;
             f.ready_stuck_busy = true;
         }),
         init_open + "\nearom-sim: " + ready_busy},
        {"SELECT IN open, ready stuck busy",
         faults([](CableFaults& f) {
             f.select_open = SelectLine::SELECT_IN_A1;
             f.ready_stuck_busy = true;
         }),
         select_in_open + "\nearom-sim: " + ready_busy},
    };
    for (const PcPortKind kind : BOTH_KINDS) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.fault) + (kind == PcPortKind::ORIGINAL ? ", original port" : ""));
            const CableCheckRun run = cable_check(kind, c.faults, c.fresh_board);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errors, "earom-sim: " + c.diagnosis + "\n");
            EXPECT_NE(run.output.find("self-test failed\n"), std::string::npos) << run.output;
            EXPECT_EQ(run.write_pulses, 0);
            EXPECT_FALSE(run.touched_chip);
        }
    }
}

// Sixteen patterns a port, walking ones then walking zeros: a line stuck at 0
// spoils its one walking one and the seven walking zeros that hold it at 1.
TEST(CableCheck, TheWalkingPatternsAreSixteenAndTheWrongOnesAreCounted) {
    CableFaults stuck;
    stuck.data_stuck_at_zero = 0x08;
    const CableCheckRun run = cable_check(PcPortKind::BIDIRECTIONAL, stuck);
    EXPECT_NE(run.output.find("port A (data to the chip), walking ones and zeros: 8 of 16 patterns read back wrong\n"
                              "port B (low address lines), walking ones and zeros: 8 of 16 patterns read back wrong\n"),
              std::string::npos)
        << run.output;
    const CableCheckRun good = cable_check(PcPortKind::BIDIRECTIONAL, {});
    for (const char* port : {"A", "B"}) {
        int writes = 0;
        for (const std::string& cycle : good.cycles) writes += cycle.rfind(std::string(port) + "<-", 0) == 0;
        // Two probe writes, sixteen patterns and the 0 that ends them.
        EXPECT_EQ(writes, 2 + 16 + 1) << port;
    }
}

// Reads scripted one after the other, whatever register is read.
class ScriptedReads final : public platform::PrinterPort {
public:
    explicit ScriptedReads(std::vector<uint8_t> reads) : reads_(std::move(reads)) {}
    void write(uint16_t, uint8_t) override {}
    uint8_t read(uint16_t) override { return next_ < reads_.size() ? reads_[next_++] : 0xFF; }

private:
    std::vector<uint8_t> reads_;
    size_t next_ = 0;
};

// earom --self-test on a port whose data register reads these values in
// turn: its standard error, after it ended with status 1.
std::string failed_check_of(const std::vector<uint8_t>& reads) {
    ScriptedReads cable{reads};
    fakes::VirtualClock clock;
    fakes::RecordingSpeaker speaker{clock};
    fakes::FakedFiles files;
    std::vector<const char*> argv{"earom", "--self-test"};
    EXPECT_EQ(RUN_PROGRAM_ON({&cable, &clock, &speaker, nullptr, &files}, int(argv.size()), argv.data(),
                             app::Executable::earom),
              1);
    return files.standard_error;
}

TEST(CableCheck, AWrongReadInTheFirstProbeAloneFailsIt) {
    // Port B's second probe reads 92h for 12h (D7 flickering); every walking
    // pattern and the ready line read right.
    std::vector<uint8_t> reads{0x12, 0x04, 0x04, 0x92};
    for (int port = 0; port < 2; ++port) {
        for (int bit = 0; bit < 8; ++bit) reads.push_back(uint8_t(1u << bit));
        for (int bit = 0; bit < 8; ++bit) reads.push_back(uint8_t(~(1u << bit)));
    }
    reads.push_back(0xFF);
    EXPECT_EQ(failed_check_of(reads), "earom: port B reads back 92h after 12h was written\n");
}

TEST(CableCheck, OnePortThatReadsTheSameWhateverIsWrittenIsNamedWithItsFirstWrongRead) {
    // Port B reads right; port A reads 55h for both probes and every walking
    // pattern: the mode word was taken (B follows), so it is port A's fault.
    std::vector<uint8_t> reads{0x55, 0x04, 0x55, 0x12};
    for (int i = 0; i < 16; ++i) reads.push_back(0x55);
    for (int bit = 0; bit < 8; ++bit) reads.push_back(uint8_t(1u << bit));
    for (int bit = 0; bit < 8; ++bit) reads.push_back(uint8_t(~(1u << bit)));
    reads.push_back(0xFF);
    EXPECT_EQ(failed_check_of(reads), "earom: port A reads back 55h after 12h was written\n");
}

TEST(CableCheck, PortBThatKeepsOneValueIsNamedThoughItOnceMatchedPortA) {
    // Port B reads 12h for both probes, port A right: the first pair alike
    // does not make A and B one register, the second pair differs.
    EXPECT_EQ(failed_check_of({0x12, 0x12, 0x04, 0x12}),
              "earom: port B reads 12h whatever was written: SELECT IN (pin 17) does not reach the 8255's A1 (pin 8); "
              "check that line of the cable\n");
}

}  // namespace
