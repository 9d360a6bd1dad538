// Arbitrary bytes as a load file for the command line's write: once with the
// format found from the content, once with the --format (and --offset) that
// the last byte chooses, once under a name whose extension it chooses. Each run is judged against the reference reading of
// the same bytes: the cells it gives written and nothing else, or one fault
// line naming the file and the line of the first fault, status 1 and not a
// single write pulse. The same file's --checksum=FILE: the checksums of the
// image the reference reads (FFh where it gives nothing), or the same fault
// line, and never an access to the port.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/checksums.h"
#include "tests/fuzz/load_file_reference.h"
#include "tests/fuzz/checksum_mending.h"
#include "tests/fuzz/reference_model.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

namespace {

using fakes::chip_of;
using fakes::lowest_free_descriptor;
using reference::require;

void judge_write(const std::string& path, const std::string& bytes, const std::vector<std::string>& options,
                 reference::Format format, uint64_t offset) {
    const reference::LoadOutcome expected = reference::read_load_file(bytes, format, offset);
    const int free_descriptor = lowest_free_descriptor();
    fakes::ProgramRig rig;
    rig.port.keeps_trace = false;
    rig.keyboard.keeps_screens = false;
    rig.programmer.set_write_time_us(100);  // a fast chip: fewer polls of the ready line
    const reference::Chip blank = chip_of(rig);
    std::vector<std::string> arguments = options;
    arguments.push_back("--write=" + path);
    const int status = rig.run(arguments);
    const std::string& errors = rig.files.standard_error;
    const std::string& results = rig.files.standard_output;
    if (expected.fault_line) {
        require(status == 1, "a refused file did not end with status 1");
        require(rig.programmer.write_pulses() == 0, "a refused file reached the chip");
        require(chip_of(rig) == blank, "a refused file changed the chip");
        const std::string where =
            *expected.fault_line == 0 ? path + ": " : path + ":" + std::to_string(*expected.fault_line) + ": ";
        require(errors.rfind(where, 0) == 0, "the fault line does not name the first fault's line: " + errors);
        require(errors.find('\n') == errors.size() - 1, "a refused file gave other than one fault line");
        require(results.empty(), "a refused file wrote a result");
    } else {
        require(status == 0, "a good file did not end with status 0: " + errors);
        reference::Chip wanted = blank;
        for (const auto& [cell, value] : expected.cells) wanted[cell] = value;
        require(chip_of(rig) == wanted, "the write left the chip other than the file gives");
        require(rig.programmer.writes_stored() == int(expected.cells.size()), "the write stored other cells");
        require(errors.empty(), "a good write wrote a fault line");
        const size_t count = expected.cells.size();
        require(results == "wrote " + std::to_string(count) + (count == 1 ? " byte from " : " bytes from ") + path +
                               ", every byte read back\n",
                "the write's result line is wrong: " + results);
    }
    require(rig.programmer.violations().empty(), "the write broke the cable protocol");
    require(fakes::read_file(path) == bytes, "the write changed the load file");
    require(lowest_free_descriptor() == free_descriptor, "a run left a file open");
}

void judge_checksum(const std::string& path, const std::string& bytes, const std::vector<std::string>& options,
                    reference::Format format, uint64_t offset) {
    const reference::LoadOutcome expected = reference::read_load_file(bytes, format, offset);
    const int free_descriptor = lowest_free_descriptor();
    fakes::ProgramRig rig;
    rig.clear_records();
    std::vector<std::string> arguments = options;
    arguments.push_back("--checksum=" + path);
    const int status = rig.run(arguments);
    const std::string& errors = rig.files.standard_error;
    const std::string& results = rig.files.standard_output;
    require(rig.port.trace.empty(), "a checksum of a file reached the port");
    if (expected.fault_line) {
        require(status == 1, "a refused file's checksum did not end with status 1");
        const std::string where =
            *expected.fault_line == 0 ? path + ": " : path + ":" + std::to_string(*expected.fault_line) + ": ";
        require(errors.rfind(where, 0) == 0, "the checksum's fault line does not name the first fault: " + errors);
        require(errors.find('\n') == errors.size() - 1, "a refused checksum gave other than one fault line");
        require(results.empty(), "a refused file's checksum wrote a result");
    } else {
        require(status == 0, "a good file's checksum did not end with status 0: " + errors);
        image::ChipImage image;
        for (const auto& [cell, value] : expected.cells) image.cells[size_t(cell)] = value;
        require(results == path + ": " + image::checksums_text(image::checksums_of(image)) + "\n",
                "the checksum line is wrong: " + results);
        require(errors.empty(), "a good checksum wrote a fault line");
    }
    require(lowest_free_descriptor() == free_descriptor, "a checksum left a file open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fakes::TempFolder folder;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // A new file each time: ext4 writes a file rewritten in place out to the disk when it is closed.
    std::filesystem::remove(folder.path() / "load.file");
    const std::string path = folder.write("load.file", bytes);

    judge_write(path, bytes, {}, reference::detected_format(bytes), 0);

    // The format named whatever the content, and at times the image linked
    // for a processor that sees the chip at F800h.
    const uint8_t choice = size > 0 ? data[size - 1] : 0;
    static const char* const names[] = {"ihex", "srec", "bin"};
    const reference::Format format = reference::Format(choice % 3);
    const uint64_t offset = (choice & 0x80) != 0 ? 0xF800 : 0;
    std::vector<std::string> options{"--format=" + std::string(names[choice % 3])};
    if (offset != 0) options.push_back("--offset=F800");
    judge_write(path, bytes, options, format, offset);
    judge_checksum(path, bytes, options, format, offset);

    // The format that a known extension names, whatever the content.
    static const struct {
        const char* name;
        reference::Format format;
    } named[] = {{"load.HEX", reference::Format::intel_hex}, {"load.ihx", reference::Format::intel_hex},
                 {"load.s37", reference::Format::s_records}, {"load.sx", reference::Format::s_records},
                 {"load.bin", reference::Format::raw},       {"load.raw", reference::Format::raw}};
    const auto& by_name = named[(choice >> 2) % 6];
    const std::string named_path = folder.write(by_name.name, bytes);
    judge_write(named_path, bytes, {}, by_name.format, 0);
    return 0;
}
