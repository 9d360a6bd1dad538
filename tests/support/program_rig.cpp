#include "tests/support/program_rig.h"

#include "programs/earom_sim_run.h"
#include "programs/program_run.h"
#include "app/startup.h"
#include "batch/report_lines.h"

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
    if (executable != app::Executable::earom_sim) {
        return RUN_PROGRAM_ON(backends(), int(argv.size()), argv.data(), executable, settings_places);
    }
    // earom-sim's own path, on the rig's board behind its recording port.
    SimulatorMachine machine;
    machine.clock = &clock;
    machine.files = &files;
    machine.quiet_speaker = &speaker;
    machine.board = &programmer;
    machine.board_access = &port;
    machine.settings_places = settings_places;
    machine.operator_face = [this](platform::Backends face, const std::function<int(const platform::Backends&)>& run) {
        face.speaker = &speaker;
        face.terminal = &keyboard;
        return run(face);
    };
    return RUN_EAROM_SIM(machine, int(argv.size()), argv.data());
}

int ProgramRig::call(const std::function<void()>& routine) {
    platform::install(backends());
    batch::LinesReport lines(program_name);
    const batch::ReportInstalled installed(lines);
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

std::array<uint8_t, 2048> chip_of(const ProgramRig& rig) {
    std::array<uint8_t, 2048> chip{};
    for (int address = 0; address < 2048; ++address) chip[size_t(address)] = uint8_t(rig.programmer.cell(address));
    return chip;
}

std::map<int, int> changed_cells(const simulator::SimulatedProgrammer& programmer) {
    std::map<int, int> cells;
    for (int address = 0; address < 2048; ++address) {
        if (programmer.cell(address) != 0xFF) cells[address] = programmer.cell(address);
    }
    return cells;
}

}  // namespace fakes
