#include "tests/support/program_rig.h"

#include "programs/program_run.h"
#include "app/startup.h"

namespace fakes {

ProgramRig::ProgramRig() {
    programmer.preset_mode(0x80);
    platform::install(backends());
    platform::clear_break();
    RESET_PROGRAM_WIDE_VALUES();
}

int ProgramRig::run(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{program_name.c_str()};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return RUN_PROGRAM_ON(backends(), int(argv.size()), argv.data(), executable);
}

int ProgramRig::call(const std::function<void()>& routine) {
    platform::install(backends());
    try {
        routine();
    } catch (const platform::ProgramEnd& end) {
        return end.status;
    }
    return NOT_ENDED;
}

std::vector<uint8_t> ProgramRig::writes_to(uint16_t address) const {
    std::vector<uint8_t> values;
    for (const PortAccess& access : port.trace) {
        if (access.is_write && access.address == address) values.push_back(access.value);
    }
    return values;
}

void ProgramRig::clear_records() {
    port.trace.clear();
    speaker.events.clear();
    keyboard.transcript.clear();
    keyboard.screens_at_reads.clear();
}

}  // namespace fakes
