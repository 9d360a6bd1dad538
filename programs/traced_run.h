// --trace: the port and the clock wrapped so that every register access and
// pause goes to the trace file (or to standard error for "-"). The trace is
// created only when the run goes on, and finished after the run; that it is
// no other file of the run is checked with the run's files (app/run_files.h).
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/trace/tracing_backends.h"
#include "seam/backends.h"

class RunTrace {
public:
    // Nothing is opened yet; nothing happens without --trace.
    RunTrace(const app::CommandLine& line, platform::Clock& clock, platform::Files& files);
    // Writes what is left, as finish() does, where the run ended without it.
    ~RunTrace();
    RunTrace(const RunTrace&) = delete;
    RunTrace& operator=(const RunTrace&) = delete;

    // Creates or empties the trace file; false when it cannot be written,
    // failure() then being the line that says so (without the program's name).
    bool create();
    const ShownText& failure() const { return failure_; }
    // The backends with the port and the clock traced from the moment the
    // trace is created (unchanged without --trace).
    platform::Backends wrap(platform::Backends backends);
    // The trace complete, or a line on standard error saying it is not: then
    // a run that would have ended with 0 ends with 1 (a requested output was
    // lost), and any other status stays.
    int finish(int status);

private:
    class Port final : public platform::PrinterPort {
    public:
        explicit Port(RunTrace& trace) : trace_(trace) {}
        void write(uint16_t io_address, uint8_t value) override;
        uint8_t read(uint16_t io_address) override;

    private:
        RunTrace& trace_;
    };
    class Clock final : public platform::Clock {
    public:
        explicit Clock(RunTrace& trace) : trace_(trace) {}
        uint64_t now_us() override { return trace_.inner_clock_.now_us(); }
        int64_t utc_seconds() override { return trace_.inner_clock_.utc_seconds(); }
        int32_t utc_offset_seconds(int64_t utc) override { return trace_.inner_clock_.utc_offset_seconds(utc); }
        void pause_us(uint32_t microseconds) override;

    private:
        RunTrace& trace_;
    };

    const app::CommandLine& line_;
    platform::Clock& inner_clock_;
    platform::Files& files_;
    bool finished_ = false;
    ShownText failure_;
    platform::PrinterPort* inner_port_ = nullptr;
    Port port_{*this};
    Clock clock_{*this};
    std::unique_ptr<platform::TraceLog> log_;
    std::unique_ptr<platform::TracingClock> traced_clock_;
    std::unique_ptr<platform::TracingPort> traced_port_;
};
