/*
 * Drives whole program runs, or single routines, against the rig's simulated board and in-memory
 * devices. Each entry point takes its devices from backends(), so a seam cut set by a test applies
 * from the next call on. Chip, clock and files persist between calls, which lets a later run see
 * what an earlier one burned.
 */
#include "tests/support/program_rig.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "programs/earom_sim_run.h"
#include "programs/program_run.h"
#include "app/startup.h"
#include "batch/report_lines.h"

namespace fakes {
namespace {

// Only names the folder, without making it. Process id plus counter keep rigs apart, within one
// process and between parallel ones: the second rig of process 4321 gets earom-rig-4321-2.
std::string new_state_folder() {
    static int made = 0;
    return (std::filesystem::temp_directory_path() /
            ("earom-rig-" + std::to_string(::getpid()) + "-" + std::to_string(++made)))
        .string();
}

}  // namespace

// journal_folder is declared before own_state_folder_, so it is already set when its parent is
// taken from it.
ProgramRig::ProgramRig()
    : journal_folder(new_state_folder() + "/earom"),
      own_state_folder_(std::filesystem::path(journal_folder).parent_path().string()) {
    programmer.preset_mode(0x80);
    platform::install(backends());
    platform::clear_break();
    RESET_PROGRAM_WIDE_VALUES();
}

ProgramRig::~ProgramRig() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(own_state_folder_, ignored);
}

int ProgramRig::run(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{program_name.c_str()};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    // The settings files the test names (none by default), and the rig's journals.
    SettingsPlaces none;
    none.system_file.clear();
    none.system_data.clear();
    // A copy, so that setting the journal folder leaves the test's own settings_places untouched.
    SettingsPlaces places = settings_places != nullptr ? *settings_places : none;
    places.journal_folder = journal_folder;
    if (executable != app::Executable::earom_sim) {
        return RUN_PROGRAM_ON(backends(), int(argv.size()), argv.data(), executable, &places);
    }
    // earom-sim's own path, on the rig's board behind its recording port.
    // (Through a seam cut, where a test set one.)
    const platform::Backends used = backends();
    SimulatorMachine machine;
    machine.clock = &clock;
    machine.files = used.files;
    machine.quiet_speaker = &speaker;
    machine.board = &programmer;
    // The run reaches the board through the recording port, so its accesses land in the trace.
    machine.board_access = used.port;
    machine.settings_places = &places;
    machine.operator_face = [this](platform::Backends face, const std::function<int(const platform::Backends&)>& run) {
        face.speaker = &speaker;
        face.terminal = &keyboard;
        return run(face);
    };
    return RUN_EAROM_SIM(machine, int(argv.size()), argv.data());
}

int ProgramRig::call(const std::function<void()>& routine) {
    // Installed again, since a test may have set seam_cut after the constructor ran.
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

void set_image_cell(const std::string& image, int address, uint8_t value) {
    std::string cells(2048, '\xFF');
    // A missing file leaves all 2048 cells FFh, and a short one leaves its tail so. The stream
    // closes with the if, before the file is rewritten. The address must be 0 to 2047; nothing
    // checks it.
    if (std::ifstream in{image, std::ios::binary}) {
        in.read(cells.data(), 2048);
    }
    cells[size_t(address)] = char(value);
    std::ofstream(image, std::ios::binary) << cells;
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
