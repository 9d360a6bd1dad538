// --self-test against a port whose data and status registers read any bytes
// (a broken cable can show anything): it ends with status 0 or 1; it writes
// only ports A and B and the mode word 80h, so the write pulse and the read
// enable stay 0 whatever it reads; it passes only when every port read gave
// back what was written and the ready line read ready; a failure has its lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/program_run.h"
#include "tests/fuzz/reference_model.h"
#include "tests/support/bus_cycles.h"
#include "tests/support/faked_files.h"
#include "tests/support/recording_port.h"
#include "tests/support/recording_speaker.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/virtual_clock.h"

using reference::require;

namespace {

class FuzzedPort final : public platform::PrinterPort {
public:
    FuzzedPort(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void write(uint16_t, uint8_t) override {}
    uint8_t read(uint16_t) override { return size_ == 0 ? 0xFF : data_[next_++ % size_]; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fakes::VirtualClock clock;
    FuzzedPort cable(data, size);
    fakes::RecordingPort port(cable, clock);
    fakes::RecordingSpeaker speaker(clock);
    fakes::ScriptedTerminal keyboard;
    fakes::FakedFiles files;
    const char* argv[] = {"earom", "--self-test"};
    const int status = RUN_PROGRAM_ON({&port, &clock, &speaker, &keyboard, &files}, 2, argv, app::Executable::earom);
    require(status == 0 || status == 1, "a status other than 0 or 1");

    int written[2] = {-1, -1};
    bool every_read_matched = true, ready_read = false;
    for (const std::string& cycle : fakes::bus_cycles(port.trace)) {
        const bool a = cycle[0] == 'A', b = cycle[0] == 'B';
        const unsigned value = std::stoul(cycle.substr(cycle.size() - 2), nullptr, 16);
        if ((a || b) && cycle.compare(1, 2, "<-") == 0) {
            written[b] = int(value);
        } else if ((a || b) && cycle.compare(1, 2, "->") == 0) {
            every_read_matched = every_read_matched && written[b] == int(value);
        } else if (cycle.rfind("S->", 0) == 0) {
            ready_read = ready_read || value >= 0x80;
        } else {
            require(cycle == "D<-80", "a write other than to ports A and B and the mode word 80h: " + cycle);
        }
    }
    if (status == 0) {
        require(every_read_matched && ready_read, "passed although a read did not give back what was written");
        require(files.standard_error.empty(), "passed with a fault line");
    } else {
        require(files.standard_error.rfind("earom: ", 0) == 0, "failed without a fault line");
        require(files.standard_output.find("self-test failed\n") != std::string::npos, "failed without saying so");
    }
    return 0;
}
