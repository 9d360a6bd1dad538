// Arbitrary bytes as a record file: burned from the command line, then verified
// from the menu, on the simulated programmer and the virtual clock, with every
// prompt answered by Enter. Each run is judged against the reference reading of
// the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/fuzz/checksum_mending.h"
#include "tests/fuzz/reference_model.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

namespace {

using fakes::chip_of;
using fakes::lowest_free_descriptor;
using fakes::menu_is_asking;
using reference::require;

const std::string MISMATCH_LINE = " MISMATCH DETECTED, BAD EAROM COMPARE !!!!!!!!!";
const std::string NO_ERRORS_LINE = "  N O    E R R O R S    O N    C O M P A R E .";
const std::string ERRORS_LINE = "    E R R O R S    O N   C O M P A R E , (You've got problems)";

// Mismatch reports in the transcript: the report's line, whole, with the
// address line under it (a record the program refuses is written back as a
// line, and may hold the same words).
int mismatch_reports(const std::string& transcript) {
    int count = 0;
    std::istringstream lines(transcript);
    std::string previous;
    for (std::string shown; std::getline(lines, shown); previous = shown) {
        count += previous == MISMATCH_LINE && shown.rfind(" Decimal Address = >", 0) == 0;
    }
    return count;
}

// Whole lines of the transcript that are this line.
int occurrences(const std::string& transcript, const std::string& line) {
    int count = 0;
    std::istringstream lines(transcript);
    for (std::string shown; std::getline(lines, shown);) count += shown == line;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fakes::TempFolder folder;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // A new file each time: ext4 writes a file rewritten in place out to the disk when it is closed.
    std::filesystem::remove(folder.path() / "fuzz.hex");
    const std::string path = folder.write("fuzz.hex", bytes);

    const int free_descriptor = lowest_free_descriptor();
    fakes::ProgramRig rig;
    rig.port.keeps_trace = false;
    rig.keyboard.keeps_screens = false;
    rig.programmer.set_write_time_us(100);  // a fast chip: fewer polls of the ready line
    const reference::Chip blank = chip_of(rig);

    // The command-line burn.
    const reference::PassOutcome burn = reference::burn(bytes, blank);
    rig.keyboard.then_enter(2);
    const int burn_status = rig.run({path});
    require(burn_status == 0 || burn_status == 1, "a burn ended with an undocumented status");
    require(burn_status == (burn.ends_program ? 1 : 0), "the burn's status differs from the reference");
    require(chip_of(rig) == burn.chip, "the burn left the chip other than the records that passed every check say");
    require(rig.programmer.violations().empty(), "the burn broke the cable protocol");
    require(fakes::read_file(path) == bytes, "the burn changed the record file");

    // The menu's verify of the same file against the chip just burned. Every
    // prompt gets Enter; the menu's next question after the verify gets Q.
    const reference::Chip burned = chip_of(rig);
    const reference::PassOutcome verify = reference::verify(bytes, burned);
    const int pulses = rig.programmer.write_pulses();
    const int stored = rig.programmer.writes_stored();
    rig.clear_records();
    int menus = 0;
    rig.keyboard.at_each_line_read = [&] {
        if (menu_is_asking(rig.keyboard) && ++menus == 2) rig.keyboard.line("Q");
    };
    rig.keyboard.line("B").line(path).then_enter(verify.mismatches + 2);
    const int verify_status = rig.run();
    rig.keyboard.at_each_line_read = nullptr;
    require(verify_status == (verify.ends_program ? 1 : 0), "the verify's status differs from the reference");
    require(rig.programmer.write_pulses() == pulses, "a verify pulsed a write");
    require(rig.programmer.writes_stored() == stored && chip_of(rig) == burned, "a verify changed the chip");
    require(rig.programmer.violations().empty(), "the verify broke the cable protocol");
    const std::string& shown = rig.keyboard.transcript;
    require(mismatch_reports(shown) == verify.mismatches, "the verify reported other mismatches");
    if (!verify.ends_program) {
        require(occurrences(shown, verify.mismatches > 0 ? ERRORS_LINE : NO_ERRORS_LINE) == 1,
                "the verify's summary is wrong");
    }
    require(fakes::read_file(path) == bytes, "the verify changed the record file");
    require(lowest_free_descriptor() == free_descriptor, "a run left a file open");
    return 0;
}
