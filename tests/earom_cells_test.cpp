// The cell operations against the simulated programmer on the virtual clock.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "seam/seam.h"
#include "tests/support/bus_cycles.h"
#include "tests/support/program_rig.h"

namespace {

using fakes::bus_cycles;
using fakes::ProgramRig;
using Cycles = std::vector<std::string>;

constexpr int FATAL = 1;
const std::string ADDRESS_MESSAGE = "Current hardware only supports up to 11 address bits.\n";
const std::string NOT_READY_MESSAGE = "PROGRAMMER NOT READY, CHECK CABLE AND POWER.\n";

// A look at the status register costs 1 us on the rig and is followed by the
// poll's pause.
constexpr uint64_t LOOK_US = READY_POLL_INTERVAL_US + 1;
static_assert(LOOK_US == 5);

struct CellAccess : ::testing::Test {
    ProgramRig rig;
    Cycles cycles() const { return bus_cycles(rig.port.trace); }
    void expect_no_violation() const {
        for (const auto& v : rig.programmer.violations()) ADD_FAILURE() << v.rule << ": " << v.detail;
    }
    // The times of the status reads in the trace.
    std::vector<uint64_t> status_reads() const {
        std::vector<uint64_t> times;
        for (const auto& access : rig.port.trace) {
            if (access.address == 0x379 && !access.is_write) times.push_back(access.time_us);
        }
        return times;
    }
    // The last wait after a pulse in the trace: from the last control write
    // (the 0Ch taken, which ends the pulse) to the look that found the chip
    // ready.
    struct WaitAfterPulse {
        uint64_t took_us = 0;
        size_t looks = 0;
    };
    WaitAfterPulse last_wait_after_pulse() const {
        const auto& trace = rig.port.trace;
        size_t pulse_end = trace.size();
        while (pulse_end > 0 && !(trace[pulse_end - 1].is_write && trace[pulse_end - 1].address == 0x37A)) --pulse_end;
        EXPECT_GT(pulse_end, 0u);
        EXPECT_EQ(trace.back().value, 0xFF);
        if (pulse_end == 0) return {};
        return {trace.back().time_us - trace[pulse_end - 1].time_us, trace.size() - pulse_end};
    }
};

// One sleep, and a look every 5 us over the sleep's margin and the poll
// period of the cycle before.
constexpr size_t LOOKS_AFTER_A_SLEEP = 1 + (READY_SLEEP_MARGIN_US + LOOK_US) / LOOK_US + 1;

TEST_F(CellAccess, SetAddressPutsTheHighBitsOnPortCBeforeTheLowOnPortB) {
    EXPECT_EQ(rig.call([] { SET_ADDRESS(2047); }), ProgramRig::NOT_ENDED);
    EXPECT_EQ(cycles(), (Cycles{"C<-07", "B<-FF"}));
    EXPECT_EQ(rig.programmer.address_on_pins(), 2047);
}

TEST_F(CellAccess, AnAddressBeyondElevenBitsEndsTheProgramWithNothingOnThePorts) {
    const struct {
        const char* name;
        void (*routine)();
    } cases[] = {
        {"SET_ADDRESS(2048)", [] { SET_ADDRESS(2048); }},
        {"SET_ADDRESS(-1)", [] { SET_ADDRESS(-1); }},
        {"WRITE_EAROM(2048)", [] { WRITE_EAROM(2048, 0); }},
        {"WRITE_EAROM(-1)", [] { WRITE_EAROM(-1, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.clear_records();
        EXPECT_EQ(rig.call(c.routine), FATAL);
        EXPECT_TRUE(rig.port.trace.empty());
        EXPECT_EQ(rig.keyboard.transcript, ADDRESS_MESSAGE);
    }
    EXPECT_EQ(rig.programmer.writes_stored(), 0);
}

TEST_F(CellAccess, AWriteAfterAHoldChecksTheAddressBeforeRestoringTheMode) {
    rig.call([] { HOLD_ON_CHIP(3); });
    rig.clear_records();
    EXPECT_EQ(rig.call([] { WRITE_EAROM(2048, 0); }), FATAL);
    EXPECT_TRUE(rig.port.trace.empty());
    EXPECT_EQ(rig.keyboard.transcript, ADDRESS_MESSAGE);
}

TEST_F(CellAccess, AReadOrHoldAtABadAddressEndsInMode90hAndAWriteStillRestores80h) {
    for (auto routine : {+[] { READ_EAROM(2048); }, +[] { HOLD_ON_CHIP(-1); }}) {
        rig.clear_records();
        EXPECT_EQ(rig.call(routine), FATAL);
        EXPECT_EQ(cycles(), (Cycles{"D<-90"}));
        EXPECT_EQ(rig.keyboard.transcript, ADDRESS_MESSAGE);
        EXPECT_EQ(rig.programmer.mode_word(), 0x90);

        EXPECT_EQ(rig.call([] { WRITE_EAROM(1, 0x55); }), ProgramRig::NOT_ENDED);
        EXPECT_EQ(rig.programmer.cell(1), 0x55);
        expect_no_violation();
    }
}

TEST_F(CellAccess, WriteEaromPutsOnlyTheLowByteOnTheDataLinesAndPulsesBetweenTwoReadyWaits) {
    rig.programmer.set_cell(5, 0x00);
    EXPECT_EQ(rig.call([] { WRITE_EAROM(5, 0x1FF); }), ProgramRig::NOT_ENDED);
    EXPECT_EQ(rig.programmer.cell(5), 0xFF);
    EXPECT_EQ(rig.programmer.writes_stored(), 1);
    expect_no_violation();

    const Cycles seen = cycles();
    ASSERT_GE(seen.size(), 8u);
    EXPECT_EQ(Cycles(seen.begin(), seen.begin() + 6), (Cycles{"C<-00", "B<-05", "A<-FF", "S->FF", "D<-0D", "D<-0C"}));
    EXPECT_EQ(seen[6], "S->7F");
    EXPECT_EQ(seen.back(), "S->FF");

    // Address and data stay on the chip; the pulse is over.
    EXPECT_EQ(rig.programmer.address_on_pins(), 5);
    EXPECT_EQ(rig.programmer.data_lines(), 0xFF);
    EXPECT_FALSE(rig.programmer.write_pulse());
}

TEST_F(CellAccess, ReadEaromSwitchesPortAToInputReadsAndRestoresAllOutputs) {
    rig.programmer.set_cell(0x123, 0x5A);
    int value = -1;
    EXPECT_EQ(rig.call([&] { value = READ_EAROM(0x123); }), ProgramRig::NOT_ENDED);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(cycles(), (Cycles{"D<-90", "C<-01", "B<-23", "D<-0B", "A->5A", "D<-80"}));
    EXPECT_EQ(rig.programmer.mode_word(), 0x80);
    EXPECT_FALSE(rig.programmer.read_enable());
    EXPECT_EQ(rig.programmer.address_on_pins(), 0);
    expect_no_violation();
}

TEST_F(CellAccess, WaitReadyReturnsAfterOneLookWhenTheChipIsReady) {
    const uint64_t start = rig.clock.now_us();
    EXPECT_EQ(rig.call([] { WAIT_READY(); }), ProgramRig::NOT_ENDED);
    EXPECT_EQ(cycles(), (Cycles{"S->FF"}));
    EXPECT_EQ(rig.clock.now_us() - start, 1u);
}

TEST_F(CellAccess, WaitReadyPollsUntilTheWriteTimeAfterThePulseHasPassed) {
    // A look every 5 us: the first look at or after the write time is the
    // ready one. Past the first 20 ms a look comes only every 10 ms.
    static_assert(READY_FAST_POLL_US == 20'000 && READY_SLOW_POLL_INTERVAL_US == 10'000);
    const struct {
        uint32_t write_time_us;
        size_t looks;
        uint64_t ends_after_us;
    } cases[] = {{simulator::EAROM_WRITE_TIME_US, 1001, 5001},
                 {100, 21, 101},
                 {90, 19, 91},
                 {20'000, 4001, 20'001},
                 {20'002, 4002, 30'002},
                 {30'003, 4003, 40'003}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write_time_us);
        ProgramRig fresh;
        fresh.programmer.set_write_time_us(c.write_time_us);
        fresh.call([] {
            WRITE_8255('D', 0x80);
            PULSE_WRITE();
        });
        const uint64_t pulse_end = fresh.clock.now_us();
        fresh.clear_records();
        EXPECT_EQ(fresh.call([] { WAIT_READY(); }), ProgramRig::NOT_ENDED);
        const Cycles seen = bus_cycles(fresh.port.trace);
        ASSERT_EQ(seen.size(), c.looks);
        for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], "S->7F");
        EXPECT_EQ(seen.back(), "S->FF");
        EXPECT_EQ(fresh.clock.now_us() - pulse_end, c.ends_after_us);
        EXPECT_GE(fresh.clock.now_us() - pulse_end, c.write_time_us);
    }
}

TEST_F(CellAccess, HoldOnChipLeavesTheAddressAndTheReadEnableOnTheChip) {
    rig.programmer.set_cell(0x2A7, 0xC3);
    EXPECT_EQ(rig.call([] { HOLD_ON_CHIP(0x2A7); }), ProgramRig::NOT_ENDED);
    EXPECT_EQ(cycles(), (Cycles{"D<-90", "C<-02", "B<-A7", "D<-0B"}));
    EXPECT_EQ(rig.programmer.mode_word(), 0x90);
    EXPECT_TRUE(rig.programmer.port_a_is_input());
    EXPECT_TRUE(rig.programmer.read_enable());
    EXPECT_EQ(rig.programmer.address_on_pins(), 0x2A7);
    EXPECT_EQ(rig.programmer.data_lines(), 0xC3);  // the chip drives its cell
    expect_no_violation();
}

TEST_F(CellAccess, AWriteAfterAHoldRestoresAllOutputsFirst) {
    // Cell 0 and the last cell are good addresses too: nothing before the mode.
    for (const int address : {9, 0, 0x7FF}) {
        SCOPED_TRACE(address);
        rig.call([] { HOLD_ON_CHIP(9); });
        rig.clear_records();
        EXPECT_EQ(rig.call([&] { WRITE_EAROM(int16_t(address), 0x42); }), ProgramRig::NOT_ENDED);
        const Cycles seen = cycles();
        ASSERT_GE(seen.size(), 4u);
        char low[8];
        std::snprintf(low, sizeof low, "B<-%02X", address & 0xFF);
        EXPECT_EQ(Cycles(seen.begin(), seen.begin() + 4),
                  (Cycles{"D<-80", address > 0xFF ? "C<-07" : "C<-00", low, "A<-42"}));
        EXPECT_EQ(rig.programmer.cell(address), 0x42);
        expect_no_violation();
    }

    // Once restored, the next write goes straight to the address.
    rig.clear_records();
    rig.call([] { WRITE_EAROM(10, 0x43); });
    EXPECT_EQ(cycles().front(), "C<-00");
    EXPECT_EQ(rig.programmer.cell(10), 0x43);
    expect_no_violation();
}

TEST_F(CellAccess, EveryCellWrittenAndReadBackInExactlyThePausesAndTheWriteTime) {
    const uint64_t start = rig.clock.now_us();
    const uint64_t paused_before = rig.clock.paused_us();
    auto value_for = [](int address) { return int16_t((address * 37 + 11) & 0xFF); };
    std::vector<int> read_back;
    EXPECT_EQ(rig.call([&] {
        for (int address = 0; address < 2048; ++address) {
            WRITE_EAROM(int16_t(address), value_for(address));
            read_back.push_back(READ_EAROM(address));
        }
    }), ProgramRig::NOT_ENDED);

    for (int address = 0; address < 2048; ++address) {
        ASSERT_EQ(read_back[address], value_for(address)) << address;
        ASSERT_EQ(rig.programmer.cell(address), value_for(address)) << address;
    }
    EXPECT_EQ(rig.programmer.writes_stored(), 2048);
    expect_no_violation();

    // One cell, each port access costing 1 us:
    //   WRITE_EAROM: port C, port B, port A      3 x (4 accesses + 1000 us)  3012
    //                ready wait, ready at once    1 look                        1
    //                pulse: 0Dh, 1000 us, 0Ch     2 x 1004 + 1000            3008
    //                ready wait                   from the pulse's fall to the
    //                                             look that finds it ready: at
    //                                             least the 5000 us write time,
    //                                             less than one more poll    5000 + 0..4
    //   READ_EAROM:  90h, port C, port B, 0Bh     4 x 1004                   4016
    //                port A read cycle            6 accesses                    6
    //                80h                          1004                       1004
    //                                                                       -----
    //                                                                       16047 + 0..4
    constexpr uint64_t PER_CELL_US = 11 * 1000 + simulator::EAROM_WRITE_TIME_US + 10 * 4 + 6 + 1;
    static_assert(PER_CELL_US == 16047);
    const uint64_t took = rig.clock.now_us() - start;
    EXPECT_GE(took, 2048 * PER_CELL_US);
    EXPECT_LT(took, 2048 * (PER_CELL_US + LOOK_US));
    // The first cell polls its write cycle through; every later one sleeps
    // through most of it.
    constexpr size_t FIRST_CYCLE_LOOKS = simulator::EAROM_WRITE_TIME_US / LOOK_US + 1;
    EXPECT_GE(status_reads().size(), FIRST_CYCLE_LOOKS + 2048);
    EXPECT_LE(status_reads().size(), FIRST_CYCLE_LOOKS + 2048 + 2047 * LOOKS_AFTER_A_SLEEP);
    (void)paused_before;
}

TEST_F(CellAccess, TheWaitAfterAPulseSleepsThroughThePreviousCycleAndStillEndsWithinOnePollOfReady) {
    // Write times that stay, grow and shrink from one cell to the next.
    const uint32_t write_times[] = {5000, 5000, 5000, 5000, 8000, 8000, 1000, 1000, 1000, 3000, 3000, 3000};
    uint64_t previous_cycle_us = 0;
    for (size_t cell = 0; cell < std::size(write_times); ++cell) {
        SCOPED_TRACE(cell);
        rig.programmer.set_write_time_us(write_times[cell]);
        rig.call([&] { WRITE_EAROM(int16_t(cell), 0x11); });
        const WaitAfterPulse wait = last_wait_after_pulse();
        // Never before the chip is ready; within one poll when it grew or stayed,
        EXPECT_GE(wait.took_us, write_times[cell]);
        const bool shorter = cell > 0 && write_times[cell] < write_times[cell - 1];
        if (!shorter) EXPECT_LT(wait.took_us, write_times[cell] + LOOK_US);
        // no later than the previous cycle when it shrank, and within one poll
        // again from the next cell on.
        if (shorter) EXPECT_LE(wait.took_us, previous_cycle_us);
        // Only the first wait, a grown cycle and the one after a shrunk one
        // poll their way through.
        const bool grown = cell == 0 || write_times[cell] > write_times[cell - 1];
        const bool after_shrink = cell > 1 && write_times[cell - 1] < write_times[cell - 2];
        if (!grown && !shorter && !after_shrink) EXPECT_LE(wait.looks, LOOKS_AFTER_A_SLEEP);
        previous_cycle_us = wait.took_us;
        rig.clear_records();
    }
    expect_no_violation();
}

// The rig's clock, with one sleep longer than 2 ms that wakes up late.
class LateWakingClock final : public platform::Clock {
public:
    explicit LateWakingClock(fakes::VirtualClock& inner) : inner_(inner) {}
    uint64_t now_us() override { return inner_.now_us(); }
    int64_t utc_seconds() override { return inner_.utc_seconds(); }
    void pause_us(uint32_t microseconds) override {
        inner_.pause_us(microseconds);
        if (microseconds > 2000 && late_us > 0) {
            inner_.advance(late_us);
            late_us = 0;
        }
    }
    uint64_t late_us = 0;

private:
    fakes::VirtualClock& inner_;
};

TEST_F(CellAccess, ASleepThatWakesLateKeepsTheCycleLearned) {
    // A loaded machine wakes the third cell's sleep past the chip's ready: the
    // chip is ready at the first look, yet its cycle is as long as before, so
    // the next wait sleeps again instead of polling its cycle through.
    LateWakingClock late(rig.clock);
    std::vector<WaitAfterPulse> waits;
    EXPECT_EQ(rig.call([&] {
        platform::install({&rig.port, &late, &rig.speaker, &rig.keyboard, &rig.files});
        for (int16_t cell = 0; cell < 4; ++cell) {
            if (cell == 2) late.late_us = 3 * READY_SLEEP_MARGIN_US;
            WRITE_EAROM(cell, 0x11);
            waits.push_back(last_wait_after_pulse());
        }
    }), ProgramRig::NOT_ENDED);
    EXPECT_EQ(waits[2].looks, 2u);
    EXPECT_GT(waits[2].took_us, simulator::EAROM_WRITE_TIME_US + READY_SLEEP_MARGIN_US);
    EXPECT_LE(waits[3].looks, LOOKS_AFTER_A_SLEEP);
    EXPECT_LT(waits[3].took_us, simulator::EAROM_WRITE_TIME_US + LOOK_US);
    expect_no_violation();
}

TEST_F(CellAccess, StuckBitsReadBackAsStuck) {
    rig.programmer.stick_bits(9, 0x08, 0x01);
    int value = -1;
    rig.call([&] {
        WRITE_EAROM(9, 0xF0);
        value = READ_EAROM(9);
    });
    EXPECT_EQ(value, 0xF1);
    EXPECT_EQ(rig.programmer.cell(9), 0xF0);  // what was written; the read shows the fault
    rig.call([&] { value = READ_EAROM(8); });
    EXPECT_EQ(value, 0xFF);  // its neighbour is sound
}

TEST_F(CellAccess, ANeverReadyChipEndsTheProgramAfterFiveSecondsWithoutAPulse) {
    rig.programmer.set_never_ready();
    EXPECT_EQ(rig.call([] { WRITE_EAROM(0, 0x12); }), FATAL);
    EXPECT_EQ(rig.keyboard.transcript, NOT_READY_MESSAGE);
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
    const std::vector<uint64_t> looks = status_reads();
    ASSERT_GE(looks.size(), 2u);
    // A look every 5 us for the first 20 ms; then, so that a chip that never
    // comes does not cost the CPU five seconds of polling, one every 10 ms
    // (and a look of 1 us), the last one just at the 5 s limit.
    EXPECT_EQ(looks.back() - looks.front(), 5'000'000u);
    size_t fast = 0, slow = 0;
    for (size_t i = 1; i + 1 < looks.size(); ++i) {
        const uint64_t gap = looks[i] - looks[i - 1];
        if (looks[i] - looks.front() <= READY_FAST_POLL_US) {
            ASSERT_EQ(gap, LOOK_US) << i;
            ++fast;
        } else {
            ASSERT_EQ(gap, READY_SLOW_POLL_INTERVAL_US + 1) << i;
            ++slow;
        }
    }
    EXPECT_EQ(fast, READY_FAST_POLL_US / LOOK_US);
    EXPECT_EQ(slow, (READY_TIMEOUT_US - READY_FAST_POLL_US) / (READY_SLOW_POLL_INTERVAL_US + 1));
    EXPECT_EQ(looks.size(), 1 + fast + slow + 1);
    expect_no_violation();
}

TEST_F(CellAccess, ASlowChipJustInsideFiveSecondsIsWaitedFor) {
    rig.programmer.set_write_time_us(4'990'000);
    int value = -1;
    EXPECT_EQ(rig.call([&] {
        WRITE_EAROM(0, 0x12);
        value = READ_EAROM(0);
    }), ProgramRig::NOT_ENDED);
    EXPECT_EQ(value, 0x12);
    EXPECT_EQ(rig.keyboard.transcript, "");
    expect_no_violation();
}

// Passes every access on, and notes a break at the given status read.
class BreakAtStatusRead final : public platform::PrinterPort {
public:
    BreakAtStatusRead(platform::PrinterPort& inner, int read_number) : inner_(inner), left_(read_number) {}
    void write(uint16_t io_address, uint8_t value) override { inner_.write(io_address, value); }
    uint8_t read(uint16_t io_address) override {
        if (io_address == 0x379 && --left_ == 0) platform::note_break(255);
        return inner_.read(io_address);
    }

private:
    platform::PrinterPort& inner_;
    int left_;
};

TEST_F(CellAccess, TheBreakKeyEndsTheReadyWait) {
    // The third status read is the second look after the pulse: the chip is busy.
    BreakAtStatusRead breaking(rig.port, 3);
    const int status = rig.call([&] {
        platform::install({&breaking, &rig.clock, &rig.speaker, &rig.keyboard, &rig.files});
        WRITE_EAROM(0, 0x12);
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(rig.keyboard.transcript, "^C\n");
    EXPECT_EQ(status_reads().size(), 3u);
    EXPECT_EQ(rig.programmer.cell(0), 0x12);  // the byte already written stays
}

TEST_F(CellAccess, TheBreakKeyIsActedOnWhileANeverReadyChipIsLookedAtSlowly) {
    rig.programmer.set_never_ready();
    // Past the first 20 ms of looks every 5 us.
    constexpr int LOOK = READY_FAST_POLL_US / LOOK_US + 300;
    BreakAtStatusRead breaking(rig.port, LOOK);
    const int status = rig.call([&] {
        platform::install({&breaking, &rig.clock, &rig.speaker, &rig.keyboard, &rig.files});
        WRITE_EAROM(0, 0x12);
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(rig.keyboard.transcript, "^C\n");
    EXPECT_EQ(status_reads().size(), size_t(LOOK));
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
}

TEST_F(CellAccess, AnEmptySocketReadsFFhStoresNothingAndNeverWaits) {
    rig.programmer.remove_chip();
    int value = -1;
    EXPECT_EQ(rig.call([&] {
        WRITE_EAROM(3, 0x00);
        value = READ_EAROM(3);
    }), ProgramRig::NOT_ENDED);
    EXPECT_EQ(value, 0xFF);
    EXPECT_EQ(rig.programmer.writes_stored(), 0);
    EXPECT_EQ(rig.programmer.write_pulses(), 1);
    EXPECT_EQ(status_reads().size(), 2u);
    expect_no_violation();
}

}  // namespace
