#include "programs/traced_run.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/output_lines.h"
#include "platform/trace/tracing_backends.h"

namespace {

void write_line(platform::Files& files, const std::string& text) {
    files.write(STANDARD_ERROR_HANDLE, text.data(), static_cast<uint32_t>(text.size()));
}

// True when path names the same existing file as one the command line names.
bool names_a_file_of_the_run(const std::string& path, const app::CommandLine& line) {
    struct stat trace{};
    if (stat(path.c_str(), &trace) != 0) return false;
    std::vector<std::string> named = line.operands;
    named.push_back(line.file);
    named.push_back(line.chip);
    for (const std::string& other : named) {
        struct stat st{};
        if (!other.empty() && other != "-" && stat(other.c_str(), &st) == 0 && st.st_dev == trace.st_dev &&
            st.st_ino == trace.st_ino) {
            return true;
        }
    }
    return false;
}

}  // namespace

RunTrace::RunTrace(const app::CommandLine& line, platform::Clock& clock, platform::Files& files)
    : line_(line), files_(files) {
    if (line.trace.empty()) return;
    if (names_a_file_of_the_run(line.trace, line)) {
        write_line(files, line.program_name + ": --trace=" + batch::shown_file_name(line.trace) +
                              " names a file this run reads or writes; give the trace a file of its own\n" +
                              app::try_help_line(line));
        refusal_ = 2;
        return;
    }
    platform::DeviceFailure failure;
    log_ = platform::TraceLog::open(line.trace.c_str(), clock, failure);
    if (!log_) {
        write_line(files, line.program_name + ": cannot write the trace " + batch::shown_file_name(line.trace) + ": " +
                              failure.call + ": " +
                              std::strerror(failure.error) + "\n");
        refusal_ = 1;
        return;
    }
    clock_ = std::make_unique<platform::TracingClock>(clock, *log_);
}

RunTrace::~RunTrace() {
    if (!log_) return;
    log_->flush();
    if (log_->write_error() != 0) {
        write_line(files_, line_.program_name + ": the trace " + batch::shown_file_name(line_.trace) + " is incomplete: " +
                               std::strerror(log_->write_error()) + "\n");
    }
}

platform::Backends RunTrace::wrap(platform::Backends backends) {
    if (!log_) return backends;
    port_ = std::make_unique<platform::TracingPort>(*backends.port, *clock_, *log_);
    backends.port = port_.get();
    backends.clock = clock_.get();
    return backends;
}
