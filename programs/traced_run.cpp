#include "programs/traced_run.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/output_lines.h"
#include "platform/files/final_path.h"
#include "platform/trace/tracing_backends.h"

namespace {

void write_line(platform::Files& files, const std::string& text) {
    files.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
}

// What a name of the command line stands for: a path (also of a file not yet
// made), and the file that is there now.
struct FileIdentity {
    std::string path;  // empty for a standard stream
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity of_path(const std::string& name) {
    FileIdentity identity{platform::final_path(name)};
    struct stat status {};
    if (stat(name.c_str(), &status) == 0) identity = {identity.path, true, status.st_dev, status.st_ino};
    return identity;
}

// A standard stream counts only where it is a regular file: a terminal or a
// pipe is shared by the streams as a matter of course.
FileIdentity of_stream(int handle) {
    struct stat status {};
    if (fstat(handle, &status) == 0 && S_ISREG(status.st_mode)) return {"", true, status.st_dev, status.st_ino};
    return {};
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    if (!a.path.empty() && a.path == b.path) return true;
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// True when the trace would take the place of a file that the run reads or
// writes, by its path (a new file too) or as the same file under another name.
bool names_a_file_of_the_run(const app::CommandLine& line) {
    const FileIdentity trace = line.trace == "-" ? of_stream(STANDARD_ERROR_HANDLE) : of_path(line.trace);
    std::vector<FileIdentity> named;
    for (const std::string& operand : line.operands) {
        named.push_back(operand == "-" ? of_stream(STANDARD_INPUT_HANDLE) : of_path(operand));
    }
    if (const std::string& file = line.arguments.file; !file.empty()) {
        const bool written = batch::operation_row(line.operation).file == batch::OperationFile::read_target;
        const int stream = written ? STANDARD_OUTPUT_HANDLE : STANDARD_INPUT_HANDLE;
        named.push_back(file == "-" ? of_stream(stream) : of_path(file));
    }
    if (!line.chip.empty()) named.push_back(of_path(line.chip));
    if (!line.config_file.empty()) named.push_back(of_path(line.config_file));
    for (const FileIdentity& other : named) {
        if (same_file(trace, other)) return true;
    }
    return false;
}

std::string trace_name(const app::CommandLine& line) {
    return line.trace == "-" ? std::string("to standard error") : ShownName(line.trace).text();
}

}  // namespace

RunTrace::RunTrace(const app::CommandLine& line, platform::Clock& clock, platform::Files& files)
    : line_(line), inner_clock_(clock), files_(files) {
    if (line.trace.empty()) return;
    if (names_a_file_of_the_run(line)) {
        write_line(files, line.program_name + ": --trace=" + ShownName(line.trace).text() +
                              " names a file this run reads or writes; give the trace a file of its own\n" +
                              app::try_help_line(line));
        refusal_ = 2;
    }
}

bool RunTrace::create() {
    if (line_.trace.empty() || log_) return true;
    // A standard error the program was started without takes nothing.
    const int closed = line_.trace == "-" ? files_.write(STANDARD_ERROR_HANDLE, "", 0) : 0;
    platform::DeviceFailure failure;
    if (closed == 0) log_ = platform::TraceLog::open(line_.trace.c_str(), inner_clock_, failure);
    if (!log_) {
        failure_ = "cannot write the trace " + trace_name(line_) + ": " +
                   (closed != 0 ? std::string(std::strerror(closed))
                                : std::string(failure.call) + ": " + std::strerror(failure.error));
        return false;
    }
    traced_clock_ = std::make_unique<platform::TracingClock>(inner_clock_, *log_);
    if (inner_port_ != nullptr) traced_port_ = std::make_unique<platform::TracingPort>(*inner_port_, *traced_clock_, *log_);
    return true;
}

RunTrace::~RunTrace() {
    if (!finished_) finish(1);
}

int RunTrace::finish(int status) {
    finished_ = true;
    if (!log_) return status;
    log_->flush();
    const int error = log_->write_error();
    if (error == 0) return status;
    if (status == 0) {
        write_line(files_, line_.program_name + ": the trace " + trace_name(line_) + " is incomplete: " +
                               std::strerror(error) + "; the operation itself completed\n");
        return 1;
    }
    write_line(files_, line_.program_name + ": the trace " + trace_name(line_) + " is incomplete: " +
                           std::strerror(error) + "\n");
    return status;
}

platform::Backends RunTrace::wrap(platform::Backends backends) {
    if (line_.trace.empty()) return backends;
    inner_port_ = backends.port;
    if (log_ && inner_port_ != nullptr) {
        traced_port_ = std::make_unique<platform::TracingPort>(*inner_port_, *traced_clock_, *log_);
    }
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
