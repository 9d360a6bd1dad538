// --trace: the port and the clock wrapped so that every register access and
// pause goes to the trace file. Set up before the terminal (a refusal is a
// plain line on standard error) and finished after it.
#pragma once

#include <memory>

#include "app/command_line.h"
#include "platform/trace/tracing_backends.h"
#include "seam/backends.h"

class RunTrace {
public:
    // Creates the trace file named by --trace; nothing without it.
    RunTrace(const app::CommandLine& line, platform::Clock& clock, platform::Files& files);
    // The trace complete on disk, or a line on standard error saying it is not.
    ~RunTrace();
    RunTrace(const RunTrace&) = delete;
    RunTrace& operator=(const RunTrace&) = delete;

    // 0 when the run may go on; otherwise the status it ends with, its line
    // written: 1 for a file that cannot be created, 2 for a trace path naming
    // a file that the run reads or writes.
    int refusal() const { return refusal_; }
    // The backends with the port and the clock traced (unchanged without --trace).
    platform::Backends wrap(platform::Backends backends);

private:
    const app::CommandLine& line_;
    platform::Files& files_;
    int refusal_ = 0;
    std::unique_ptr<platform::TraceLog> log_;
    std::unique_ptr<platform::TracingClock> clock_;
    std::unique_ptr<platform::TracingPort> port_;
};
