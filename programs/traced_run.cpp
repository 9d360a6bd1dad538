/*
 * Puts a switchable port and clock in front of the real ones, so that a run can be wired for
 * tracing before its trace exists. Until create() succeeds, calls pass straight through;
 * afterwards they go by way of the tracing objects into the log. finish() flushes that log and
 * lets a write error change a successful status.
 */
#include "programs/traced_run.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "seam/shown_text.h"
#include "platform/trace/tracing_backends.h"

namespace {

void write_line(platform::Files& files, const ShownText& line) {
    const std::string& text = line.text();
    files.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
}

ShownText trace_name(const app::CommandLine& line) {
    return line.trace == "-" ? ShownText("to standard error") : ShownText(ShownName(line.trace));
}

}  // namespace

// Only references are kept, so the line, the clock and the files must outlive this object.
RunTrace::RunTrace(const app::CommandLine& line, platform::Clock& clock, platform::Files& files)
    : line_(line), inner_clock_(clock), files_(files) {}

bool RunTrace::create() {
    // A repeated call after success keeps the open log instead of emptying it again.
    if (line_.trace.empty() || log_) return true;
    // A standard error the program was started without takes nothing.
    const int closed = line_.trace == "-" ? files_.write(STANDARD_ERROR_HANDLE, "", 0) : 0;
    platform::DeviceFailure failure;
    if (closed == 0) log_ = platform::TraceLog::open(line_.trace.c_str(), inner_clock_, failure);
    FILE_IDENTITY found;
    // Opening a FIFO for writing without waiting gives ENXIO while no reader has it open, so this
    // case gets advice of its own.
    if (!log_ && closed == 0 && failure.error == ENXIO && files_.identify(line_.trace.c_str(), found) == 0 &&
        found.kind == FILE_KIND::FIFO) {
        failure_ = "cannot write the trace: nothing reads the FIFO " + trace_name(line_) + "; start its reader first";
        return false;
    }
    if (!log_) {
        failure_ = "cannot write the trace " + trace_name(line_) + ": " +
                   (closed != 0 ? ShownText(std::strerror(closed))
                                : ShownText(failure.call) + ": " + std::strerror(failure.error));
        return false;
    }
    traced_clock_ = std::make_unique<platform::TracingClock>(inner_clock_, *log_);
    // With wrap() called first, the inner port is known and gets traced here; with create() first,
    // it is still null and wrap() builds the traced port.
    if (inner_port_ != nullptr) traced_port_ = std::make_unique<platform::TracingPort>(*inner_port_, *traced_clock_, *log_);
    return true;
}

RunTrace::~RunTrace() {
    // The nonzero status selects the message that does not claim the operation completed.
    if (!finished_) finish(1);
}

int RunTrace::finish(int status) {
    // Set before anything else, so the destructor does not finish the trace a second time.
    finished_ = true;
    if (!log_) return status;
    log_->flush();
    const int error = log_->write_error();
    if (error == 0) return status;
    if (status == 0) {
        write_line(files_, ShownName(line_.program_name) + ": the trace " + trace_name(line_) + " is incomplete: " +
                               std::strerror(error) + "; the operation itself completed\n");
        return FAULT_STATUS;
    }
    write_line(files_, ShownName(line_.program_name) + ": the trace " + trace_name(line_) + " is incomplete: " +
                           std::strerror(error) + "\n");
    return status;
}

platform::Backends RunTrace::wrap(platform::Backends backends) {
    if (line_.trace.empty()) return backends;
    inner_port_ = backends.port;
    if (log_ && inner_port_ != nullptr) {
        traced_port_ = std::make_unique<platform::TracingPort>(*inner_port_, *traced_clock_, *log_);
    }
    // These point into this object, so the returned backends must not be used after it is gone.
    backends.port = &port_;
    backends.clock = &clock_;
    return backends;
}

void RunTrace::Port::write(uint16_t io_address, uint8_t value) {
    if (trace_.traced_port_) {
        trace_.traced_port_->write(io_address, value);
    } else {
        trace_.inner_port_->write(io_address, value);
    }
}

uint8_t RunTrace::Port::read(uint16_t io_address) {
    return trace_.traced_port_ ? trace_.traced_port_->read(io_address) : trace_.inner_port_->read(io_address);
}

void RunTrace::Clock::pause_us(uint32_t microseconds) {
    if (trace_.traced_clock_) {
        trace_.traced_clock_->pause_us(microseconds);
    } else {
        trace_.inner_clock_.pause_us(microseconds);
    }
}
