// Arbitrary bytes wherever --compare and --identify take outside bytes: as
// the file A of --compare A B (against a fixed image, both ways round), as
// the file of --identify=FILE, as a known image in the known folder and as a
// shared *.sha1 list there. Each run is judged against the reference reading
// of the same bytes: a refused file is one fault line, status 1; a read one
// gives one line a differing cell and the count, status 0 or 3; a known file
// that is no image, or a list's line of neither form, is passed over with a
// note and never ends the run; nothing reaches the port.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/sha1_list.h"
#include "image/sha1_text.h"
#include "tests/fuzz/load_file_reference.h"
#include "tests/fuzz/reference_model.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

namespace {

using reference::require;

// The fixed image the bytes are compared with: a cell's low address bits.
std::string fixed_image() {
    std::string cells(2048, '\0');
    for (size_t address = 0; address < cells.size(); ++address) cells[address] = char(address * 7);
    return cells;
}

// The image the reference reads from the bytes, FFh where it gives nothing.
std::string image_of(const reference::LoadOutcome& outcome) {
    std::string cells(2048, '\xFF');
    for (const auto& [cell, value] : outcome.cells) cells[cell] = char(value);
    return cells;
}

size_t count_lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

void judge_compare(const std::string& bytes_path, const std::string& fixed_path, const reference::LoadOutcome& expected,
                   bool bytes_first) {
    fakes::ProgramRig rig;
    rig.clear_records();
    const int status = bytes_first ? rig.run({"--compare", bytes_path, fixed_path})
                                   : rig.run({"--compare", fixed_path, bytes_path});
    const std::string& out = rig.files.standard_output;
    const std::string& errors = rig.files.standard_error;
    require(rig.port.trace.empty(), "--compare reached the port");
    if (expected.fault_line) {
        require(status == 1, "--compare of a refused file did not end with status 1");
        require(count_lines(errors) == 1 && errors.find("nothing was compared") != std::string::npos,
                "--compare of a refused file gave other than its one fault line: " + errors);
        require(out.empty(), "--compare of a refused file wrote a result");
        return;
    }
    const std::string image = image_of(expected);
    const std::string fixed = fixed_image();
    size_t differ = 0;
    for (size_t address = 0; address < 2048; ++address) differ += image[address] != fixed[address] ? 1 : 0;
    require(errors.empty(), "--compare of two images wrote a fault line: " + errors);
    if (differ == 0) {
        require(status == 0 && out == "all 2048 cells match\n", "--compare of equal images: " + out);
        return;
    }
    require(status == 3, "--compare of differing images did not end with status 3");
    const std::string count = std::to_string(differ) + " of 2048 cells " + (differ == 1 ? "differs" : "differ") + "\n";
    require(out.find("\n" + count) != std::string::npos,
            "--compare counted other cells: " + out);
    const size_t lines = count_lines(out);
    require(lines == differ + 2 || lines == differ + 3, "--compare gave other lines than a cell each: " + out);
}

// as_known: the bytes read as the known folder's known.hex.
void judge_identify(const std::string& bytes_path, const reference::LoadOutcome& expected,
                    const reference::LoadOutcome& as_known, const SettingsPlaces& places,
                    const std::string& fixed_path) {
    {
        fakes::ProgramRig rig;
        rig.settings_places = &places;
        rig.clear_records();
        const int status = rig.run({"--identify=" + bytes_path});
        const std::string& out = rig.files.standard_output;
        const std::string& errors = rig.files.standard_error;
        require(rig.port.trace.empty(), "--identify=FILE reached the port");
        if (expected.fault_line) {
            require(status == 1 && out.empty(), "--identify of a refused file did not end with status 1");
            require(errors.find("nothing was identified") != std::string::npos, "no fault line: " + errors);
        } else {
            require(status == 0 || status == 3, "--identify of an image ended with " + std::to_string(status));
            require(status == 3 || out.find(": is ") != std::string::npos, "status 0 without a match: " + out);
            if (image_of(expected) == fixed_image()) {
                require(status == 0 && out.find(": is fixed (") != std::string::npos, "the fixed image unknown: " + out);
            }
        }
    }
    // The known folder, with the bytes as an image and as a list: the fixed
    // image is found whatever they hold.
    fakes::ProgramRig rig;
    rig.settings_places = &places;
    const int status = rig.run({"--identify=" + fixed_path});
    require(status == 0, "the fixed image was not identified: " + rig.files.standard_error);
    require(rig.files.standard_output.rfind(fixed_path + ": is fixed (", 0) == 0,
            "the fixed image's line: " + rig.files.standard_output);
    const std::string& notes = rig.files.standard_error;
    for (size_t start = 0, end; (end = notes.find('\n', start)) != std::string::npos; start = end + 1) {
        require(notes.compare(end - 13, 13, "; passed over") == 0, "a note that is not a passing over: " + notes);
    }
    require(as_known.fault_line.has_value() == (notes.find("known.hex") != std::string::npos),
            "a known image refused or taken against the reference: " + notes);
}

// Every line of a list is an entry, a line of neither form, or says nothing.
void judge_sha1_list(const std::string& bytes) {
    const image::Sha1List list = image::read_sha1_list(bytes);
    for (const image::Sha1Entry& entry : list.entries) {
        require(entry.sha1.size() == 40 && entry.sha1.find_first_not_of("0123456789abcdef") == std::string::npos,
                "a list's sum that is not 40 lower-case digits");
        require(!entry.name.empty(), "a list's entry without a name");
    }
    size_t lines = 0;
    size_t silent = 0;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++lines;
        silent += line.empty() || line[0] == '#' ? 1 : 0;
        start = end + 1;
    }
    require(list.entries.size() + list.bad_lines.size() + silent == lines, "a list's line neither taken nor refused");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fakes::TempFolder folder;
    static const SettingsPlaces places{"", "", (folder.path() / "home").string(), (folder.path() / "system").string()};
    static const std::filesystem::path known = folder.path() / "home/earom/known";
    static const std::string fixed_path = [] {
        std::filesystem::create_directories(known);
        std::ofstream(known / "fixed.bin", std::ios::binary) << fixed_image();
        return (known / "fixed.bin").string();
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::filesystem::remove(folder.path() / "a.file");
    const std::string path = folder.write("a.file", bytes);
    const reference::LoadOutcome expected = reference::read_load_file(bytes, reference::detected_format(bytes), 0);

    judge_compare(path, fixed_path, expected, true);
    judge_compare(path, fixed_path, expected, false);

    const reference::LoadOutcome as_hex = reference::read_load_file(bytes, reference::Format::intel_hex, 0);
    std::ofstream(known / "known.hex", std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream(known / "shared.sha1", std::ios::binary | std::ios::trunc) << bytes;
    judge_identify(path, expected, as_hex, places, fixed_path);
    judge_sha1_list(bytes);
    return 0;
}
