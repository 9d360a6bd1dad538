// --trace: every register access and pause, one line each, with its time in
// microseconds since the trace began; written out during pauses without
// shortening them; refused before anything runs when it cannot be written.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "hardware/earom_cells.h"
#include "hardware/port_bridge.h"
#include "platform/trace/tracing_backends.h"
#include "tests/support/child_process.h"
#include "tests/support/program_rig.h"

namespace {

std::string temporary_path(const char* name) {
    return std::string(::testing::TempDir()) + "/" + name + "-" + std::to_string(getpid());
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A register file behind a trace into path, on clock.
struct TracedRegisters {
    TracedRegisters(const std::string& path, platform::Clock& clock) : log(opened(path, clock)), traced(clock, *log) {}
    static std::unique_ptr<platform::TraceLog> opened(const std::string& path, platform::Clock& clock) {
        platform::DeviceFailure failure;
        auto log = platform::TraceLog::open(path.c_str(), clock, failure);
        if (log == nullptr) throw std::runtime_error("cannot open the trace " + path);
        return log;
    }
    std::unique_ptr<platform::TraceLog> log;
    platform::TracingClock traced;
    fakes::RegisterFilePort registers;
    platform::TracingPort port{registers, traced, *log};
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Trace, EachRegisterAccessAndPauseIsOneLineAtItsTime) {
    fakes::ProgramRig rig;
    const std::string path = temporary_path("trace");
    rig.clock.advance(500);  // the trace's own time starts at its opening
    {
        platform::DeviceFailure failure;
        auto log = platform::TraceLog::open(path.c_str(), rig.clock, failure);
        ASSERT_NE(log, nullptr);
        platform::TracingClock clock(rig.clock, *log);
        platform::TracingPort port(rig.port, clock, *log);
        platform::install({&port, &clock, &rig.speaker, &rig.keyboard, &rig.files});
        rig.programmer.set_cell(0, 0x5A);
        WRITE_8255('D', 0x80);
        WRITE_8255('D', 0x90);
        WRITE_8255('D', 0x0B);
        EXPECT_EQ(READ_PORT_A(), 0x5A);
        WAIT_READY();
    }
    const std::vector<std::string> lines = lines_of(file_text(path));
    ASSERT_EQ(lines.size(), 3 * 5 + 6 + 1u);
    // The recording port costs 1 us an access; the line has the time the access began.
    EXPECT_EQ(lines[0], "         0 write control 04");
    EXPECT_EQ(lines[1], "         1 write data 80");
    EXPECT_EQ(lines[2], "         2 write control 05");
    EXPECT_EQ(lines[3], "         3 pause 1000");
    EXPECT_EQ(lines[4], "      1003 write control 04");
    EXPECT_EQ(lines[15], "      3012 write data FF");
    EXPECT_EQ(lines[16], "      3013 write control 28");
    EXPECT_EQ(lines[17], "      3014 write control 2A");
    EXPECT_EQ(lines[18], "      3015 read data 5A");
    EXPECT_EQ(lines[21], "      3018 read status FF");
    std::remove(path.c_str());
}

TEST(Trace, AFullBufferIsWrittenDuringAPauseThatStillLastsItsTime) {
    fakes::VirtualClock clock;
    const std::string path = temporary_path("trace-flush");
    TracedRegisters trace(path, clock);
    while (!trace.log->wants_flush()) trace.port.write(0x37A, 0x04);
    EXPECT_EQ(file_text(path), "");
    // The longest pause too short to hide a write, then the shortest that takes it.
    trace.traced.pause_us(platform::TracingClock::FLUSH_IN_PAUSES_OF_US - 1);
    EXPECT_EQ(file_text(path), "");
    const uint64_t before = clock.now_us();
    trace.traced.pause_us(platform::TracingClock::FLUSH_IN_PAUSES_OF_US);
    EXPECT_EQ(clock.now_us() - before, platform::TracingClock::FLUSH_IN_PAUSES_OF_US);
    EXPECT_FALSE(trace.log->wants_flush());
    const std::string text = file_text(path);
    EXPECT_GE(size_t(std::count(text.begin(), text.end(), '\n')), platform::TraceLog::FLUSH_AT_ENTRIES);
    std::remove(path.c_str());
}

// A run without pauses keeps its memory bounded: the lines go out when the most are kept.
TEST(Trace, WithoutPausesTheLinesAreWrittenWhenTheMostEntriesHaveGathered) {
    fakes::VirtualClock clock;
    const std::string path = temporary_path("trace-most");
    TracedRegisters trace(path, clock);
    for (size_t kept = 1; kept < platform::TraceLog::MOST_ENTRIES; ++kept) trace.port.write(0x37A, 0x04);
    EXPECT_EQ(file_text(path), "");
    trace.port.write(0x37A, 0x04);
    const std::string text = file_text(path);
    EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), platform::TraceLog::MOST_ENTRIES);
    std::remove(path.c_str());
}

// A clock on which the look after the next one finds this much more time
// gone: what writing the trace costs during a pause.
class ChargingClock final : public platform::Clock {
public:
    uint64_t now_us() override {
        if (charge_ != 0 && ++looks_ == 2) {
            now_ += charge_;
            charge_ = 0;
        }
        return now_;
    }
    void pause_us(uint32_t microseconds) override {
        now_ += microseconds;
        paused_ += microseconds;
    }
    int64_t utc_seconds() override { return 0; }
    void charge_next_flush(uint64_t microseconds) {
        charge_ = microseconds;
        looks_ = 0;
    }
    uint64_t paused_ = 0;

private:
    uint64_t now_ = 0;
    uint64_t charge_ = 0;
    int looks_ = 0;
};

// The time a flush takes counts towards the pause it is made in: a pause
// always lasts its time, and no longer than the flush when that took longer.
TEST(Trace, AFlushCountsTowardsItsPauseWhetherShorterOrLonger) {
    const struct {
        uint64_t flush_us;
        uint64_t then_paused_us;
        uint64_t lasted_us;
    } cases[] = {{300, 700, 1000}, {999, 1, 1000}, {1000, 0, 1000}, {1500, 0, 1500}};
    for (const auto& c : cases) {
        ChargingClock clock;
        const std::string path = temporary_path("trace-charged");
        TracedRegisters trace(path, clock);
        while (!trace.log->wants_flush()) trace.port.write(0x37A, 0x04);
        const uint64_t before = clock.now_us();
        clock.charge_next_flush(c.flush_us);
        trace.traced.pause_us(1000);
        EXPECT_FALSE(trace.log->wants_flush()) << c.flush_us;
        EXPECT_EQ(clock.paused_, c.then_paused_us) << c.flush_us;
        EXPECT_EQ(clock.now_us() - before, c.lasted_us) << c.flush_us;
        std::remove(path.c_str());
    }
}

// A port whose every access fails as a device that went away does.
class FailingPort final : public platform::PrinterPort {
public:
    void write(uint16_t, uint8_t) override { throw platform::PlatformUnavailable{"the port went away"}; }
    uint8_t read(uint16_t) override { throw platform::PlatformUnavailable{"the port went away"}; }
};

TEST(Trace, ARegisterAccessThatFailsIsNotLogged) {
    fakes::VirtualClock clock;
    const std::string path = temporary_path("trace-failed");
    {
        TracedRegisters good(path, clock);
        FailingPort failing;
        platform::TracingPort bad(failing, good.traced, *good.log);
        good.port.write(0x378, 0x12);
        EXPECT_THROW(bad.write(0x378, 0x34), platform::PlatformUnavailable);
        EXPECT_THROW(bad.read(0x379), platform::PlatformUnavailable);
        EXPECT_EQ(good.port.read(0x378), 0x12);
    }
    EXPECT_EQ(file_text(path), "         0 write data 12\n         0 read data 12\n");
    std::remove(path.c_str());
}

// A trace written over an older, longer one leaves none of its lines.
TEST(Trace, AShorterTraceOverALongerOneKeepsNoOldLine) {
    const std::string path = temporary_path("trace-over");
    { std::ofstream(path) << std::string(100000, 'x') << "\n"; }
    fakes::VirtualClock clock;
    {
        platform::DeviceFailure failure;
        auto log = platform::TraceLog::open(path.c_str(), clock, failure);
        ASSERT_NE(log, nullptr);
        platform::TracingClock traced(clock, *log);
        traced.pause_us(7);
    }
    EXPECT_EQ(file_text(path), "         0 pause 7\n");
    std::remove(path.c_str());
}

TEST(Trace, EveryFaceOfEitherProgramWritesItsTraceAndARefusalTouchesNothing) {
    const std::string sim = fakes::build_dir() + "/earom-sim";
    const std::string path = temporary_path("trace-run");
    // A burn from the command line, and the menu's fill through a pipe.
    const struct {
        std::vector<std::string> arguments;
        std::string input;
    } runs[] = {{{sim, "--trace=" + path, "examples/counter.hex"}, ""},
                {{sim, "--trace=" + path}, "C\n0\n0\nB\n\nQ\n"}};
    for (const auto& run : runs) {
        const fakes::ChildRun child = fakes::run_child(run.arguments, run.input, 20'000);
        EXPECT_EQ(child.status, 0) << child.output;
        const std::vector<std::string> lines = lines_of(file_text(path));
        ASSERT_GT(lines.size(), 10u);
        EXPECT_EQ(lines.front().substr(10), " write control 04");
        size_t reads = 0;
        for (const std::string& line : lines) reads += line.find(" read data ") != std::string::npos;
        EXPECT_GT(reads, 0u);
    }
    const fakes::ChildRun unwritable =
        fakes::run_child({sim, "--trace=/nonexistent-folder/trace", "examples/counter.hex"}, "", 5'000, {}, true);
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.output, "earom-sim: cannot write the trace /nonexistent-folder/trace: open: " +
                                     std::string(std::strerror(ENOENT)) + "\n");
    // The record file given as the trace would be emptied: refused.
    const std::string record = temporary_path("record.hex");
    { std::ofstream(record) << file_text("examples/counter.hex"); }
    const fakes::ChildRun same = fakes::run_child({sim, "--trace=" + record, record}, "", 5'000, {}, true);
    EXPECT_EQ(same.status, 2);
    EXPECT_EQ(file_text(record), file_text("examples/counter.hex"));
    std::remove(record.c_str());
    std::remove(path.c_str());
}

}  // namespace
