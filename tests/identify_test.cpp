// --identify: the chip's or a file's image among the known images (image
// files and shared *.sha1 lists in the known folders), the near match and
// what it suggests, and the drift since the last logged read of a label.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/logged_reads.h"
#include "batch/run_log.h"
#include "seam/hex_digits.h"
#include "image/load_file.h"
#include "image/sha1_list.h"
#include "image/sha1_text.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::TempFolder;

namespace {

// A chip's worth of varied cells in which the mask EEh keeps bits 0 and 4 at 0 everywhere. The
// tests rely on this: setting 01h or 10h in a cell is then certain to change it, and to change it
// from 0 to 1. Cell 005 is 5 * 13 + 7 = 72 = 48h, which the mask leaves as it is.
image::ChipCells defaults() {
    image::ChipCells cells{};
    for (int address = 0; address < EAROM_CELLS; ++address) {
        cells[static_cast<size_t>(address)] = static_cast<uint8_t>(address * 13 + 7) & 0xEE;
    }
    return cells;
}

// The sum is taken over the 2048 cell bytes themselves, not over the text of a hex file, so it
// does not depend on the format an image is kept in.
std::string sha1_of(const image::ChipCells& cells) {
    return image::sha1_text(std::string_view(reinterpret_cast<const char*>(cells.data()), cells.size()));
}

std::string raw(const image::ChipCells& cells) { return std::string(cells.begin(), cells.end()); }

std::string as_hex(const image::ChipCells& cells) {
    image::ChipImage chip;
    chip.cells = cells;
    // Marks every cell as given, since this image stands for a whole chip and not for a file with
    // gaps.
    chip.given.set();
    return image::write_load_file(chip, image::FileFormat::intel_hex);
}

// Puts the cells straight into the simulated chip. No write pulse is counted for this, which lets
// a test claim afterwards that the program itself made none.
void burn(ProgramRig& rig, const image::ChipCells& cells) {
    for (int address = 0; address < EAROM_CELLS; ++address) {
        rig.programmer.set_cell(address, cells[static_cast<size_t>(address)]);
    }
}

// The known folders of a home and of the system, each under the test's folder.
struct KnownFolders {
    // The third and fourth places are the roots under which the program looks for earom/known; the
    // two folders made here are those same paths. The configuration places name nothing that is
    // created. A rig keeps only a pointer to places, so this object has to outlive the runs that
    // use it.
    explicit KnownFolders(const TempFolder& folder)
        : places{(folder.path() / "config").string(), (folder.path() / "none.conf").string(),
                 (folder.path() / "home").string(), (folder.path() / "system").string()},
          home(folder.path() / "home/earom/known"),
          system(folder.path() / "system/earom/known") {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(system);
    }
    std::string put(const std::filesystem::path& in, const std::string& name, const std::string& bytes) const {
        // Binary mode keeps raw cells and line ends as given. The stream is a temporary, closed at
        // the end of this statement, so the file is complete before its path is handed out.
        std::ofstream((in / name), std::ios::binary) << bytes;
        return (in / name).string();
    }
    SettingsPlaces places;
    std::filesystem::path home;
    std::filesystem::path system;
};

}  // namespace

TEST(Identify, FindsTheImageItsNearMatchesOrNone) {
    const TempFolder folder;
    const KnownFolders known(folder);
    const std::string cab3 = known.put(known.home, "defaults-cab3.hex", as_hex(defaults()));
    image::ChipCells other = defaults();
    // The complement differs from the defaults in every cell, so it can never be a near match, but
    // it does count among the known images.
    for (uint8_t& cell : other) cell = static_cast<uint8_t>(~cell);
    known.put(known.system, "other.bin", raw(other));
    // A file that is neither an image nor a list: it must bring no note on standard error and must
    // not raise the count of 2.
    known.put(known.system, "README", "not an image");

    // Three cells with one bit each gone from 0 to 1: 48h becomes 49h at 005, and likewise bit 4
    // at 1A3 and bit 0 at 7FF. The last one is the highest address, so the comparison has to reach
    // the end of the chip.
    image::ChipCells worn = defaults();
    worn[0x005] |= 0x01;
    worn[0x1A3] |= 0x10;
    worn[0x7FF] |= 0x01;
    const struct {
        const char* name;
        image::ChipCells chip;
        int status;
        std::string lines;
    } cases[] = {
        {"the image", defaults(), 0, "chip: is defaults-cab3 (" + cab3 + ")\n"},
        {"three bits lost", worn, 3,
         "005: defaults-cab3 " + hex_digits(defaults()[5], 2) + ", chip " + hex_digits(worn[5], 2) + "\n"},
        {"none", [] {
             image::ChipCells cells{};
             for (int address = 0; address < 2048; ++address) cells[size_t(address)] = uint8_t(address);
             return cells;
         }(), 3, "chip: none of 2 known images\n"},
    };
    for (const auto& c : cases) {
        ProgramRig rig;
        rig.settings_places = &known.places;
        burn(rig, c.chip);
        EXPECT_EQ(rig.run({"-q", "--identify"}), c.status) << c.name;
        const std::string& out = rig.files.standard_output;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // output begins with the expected lines.
        EXPECT_EQ(out.rfind(c.lines, 0), 0u) << c.name << ": " << out;
        EXPECT_EQ(rig.files.standard_error, "") << c.name;
        // Identifying may read the chip but must not program it.
        EXPECT_EQ(rig.programmer.write_pulses(), 0);
        if (c.status == 3 && c.chip == worn) {
            EXPECT_NE(out.find("\n7FF: defaults-cab3 "), std::string::npos) << out;
            EXPECT_NE(out.find("\nchip: 3 cells from defaults-cab3 (bits: 3 read 1 where it has 0)\n"
                               "the chip lost charge or was not fully written\n"),
                      std::string::npos)
                << out;
            // Five lines in all: one for each of the three cells, the count with its bits, and the
            // suggestion.
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
        }
    }
}

// People share the images they know as sha1sum's lists; a list of the sums
// alone finds only the exact image.
TEST(Identify, TakesTheLinesOfEverySha1ListAndPassesOverWhatIsNoImage) {
    const TempFolder folder;
    const KnownFolders known(folder);
    const std::string list = known.put(known.system, "shared.sha1",
                                       "# the boards we keep\n" + sha1_of(defaults()) + "  cab3-defaults.bin\r\n" +
                                           "not a sum line\n" + sha1_of(image::ChipCells{}) + " *zeros.bin\n");
    // The record promises 10h data bytes and ends after its type, so the file cannot be an image.
    // It is passed over with a note and the run still succeeds.
    const std::string broken = known.put(known.home, "broken.hex", ":10000000\n");
    ProgramRig rig;
    rig.settings_places = &known.places;
    burn(rig, defaults());
    EXPECT_EQ(rig.run({"-q", "--identify"}), 0);
    // A match from a list shows the name as the list writes it, ending included, and the path of
    // the list. A match from an image file shows the file's name without its ending.
    EXPECT_EQ(rig.files.standard_output, "chip: is cab3-defaults.bin (" + list + ")\n");
    EXPECT_EQ(rig.files.standard_error,
              "earom-sim: note: " + broken + ":1: record cut short; passed over\n"
              "earom-sim: note: " + list + ":3: a line of neither 'SHA1  NAME' nor 'SHA1 (NAME) = SHA1', the first here; passed over\n");

    // Near a sum alone is no near match: the cells are not known.
    ProgramRig near;
    near.settings_places = &known.places;
    image::ChipCells worn = defaults();
    // One changed bit would be a near match if the defaults were known by their cells, as in the
    // test before.
    worn[0x1A3] |= 0x10;
    burn(near, worn);
    EXPECT_EQ(near.run({"-q", "--identify"}), 3);
    EXPECT_EQ(near.files.standard_output, "chip: none of 2 known images\n");
}

TEST(Identify, AFilesImageIsIdentifiedWithoutThePort) {
    const TempFolder folder;
    const KnownFolders known(folder);
    const std::string cab3 = known.put(known.home, "defaults-cab3.bin", raw(defaults()));
    image::ChipCells stuck = defaults();
    // Bit 4 is 0 in every cell of the defaults, so this changes all 2048 cells, far more than a
    // near match allows.
    for (uint8_t& cell : stuck) cell |= 0x10;
    const std::string file = folder.write("read.hex", as_hex(stuck));
    ProgramRig rig;
    rig.settings_places = &known.places;
    // Empties the rig's records first, so that the port trace checked below can hold only what the
    // run itself did.
    rig.clear_records();
    EXPECT_EQ(rig.run({"--identify=" + folder.write("same.bin", raw(defaults()))}), 0);
    EXPECT_EQ(rig.files.standard_output, "" + (folder.path() / "same.bin").string() + ": is defaults-cab3 (" + cab3 + ")\n");
    EXPECT_TRUE(rig.port.trace.empty());

    // More than 16 cells: no near match.
    ProgramRig far;
    far.settings_places = &known.places;
    EXPECT_EQ(far.run({"--identify=" + file}), 3);
    EXPECT_EQ(far.files.standard_output, file + ": none of 1 known image\n");

    ProgramRig empty;
    // Neither root exists. The run must still end with its ordinary answer, and name the folders
    // where images could be put.
    const SettingsPlaces nowhere{"", "", (folder.path() / "nothing").string(), (folder.path() / "nothing2").string()};
    empty.settings_places = &nowhere;
    EXPECT_EQ(empty.run({"--identify=" + file}), 3);
    EXPECT_EQ(empty.files.standard_output, file + ": none of 0 known images; put images or *.sha1 lists in " +
                                               (folder.path() / "nothing/earom/known").string() + " or " +
                                               (folder.path() / "nothing2/earom/known").string() + "\n");
}

// The last read of the label in the log: its chip's SHA-1 tells at once that
// nothing changed; otherwise the file it wrote counts the cells, while it
// still holds what was read.
TEST(Identify, SaysWhatChangedSinceTheLastLoggedReadOfItsLabel) {
    const TempFolder folder;
    const KnownFolders known(folder);
    known.put(known.home, "defaults-cab3.hex", as_hex(defaults()));
    const std::string log = (folder.path() / "chips.jsonl").string();
    const std::string backup = (folder.path() / "cab3.hex").string();
    ProgramRig rig;
    rig.settings_places = &known.places;
    burn(rig, defaults());
    // The log holds no read yet, so the drift line says so. The later steps build on this log,
    // hence the assertions that stop the test.
    ASSERT_EQ(rig.run({"-q", "--identify", "--log=" + log, "--label=cab3"}), 0);
    EXPECT_EQ(rig.files.standard_output, "chip: is defaults-cab3 (" + (known.home / "defaults-cab3.hex").string() +
                                             ")\nno earlier read of label cab3 in " + log + "\n");
    ASSERT_EQ(rig.run({"-q", "--read", backup, "--log=" + log, "--label=cab3"}), 0);
    // A later read under another label. The runs below ask for cab3 and must look past this entry,
    // though it is the newest.
    ASSERT_EQ(rig.run({"-q", "--read", (folder.path() / "b.hex").string(), "--log=" + log, "--label=cab4"}), 0);
    // The expected time comes from the rig's own clock, cut to the minute, so seconds that pass
    // between the runs do not show in the text.
    const std::string when = batch::minute_of(batch::utc_time_text(rig.clock.utc_seconds()));
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"-q", "--identify", "--log=" + log, "--label=cab3"}), 0);
    // Skips the first line, which names the image, and compares all that follows it.
    EXPECT_EQ(rig.files.standard_output.substr(rig.files.standard_output.find('\n') + 1),
              "since the read of " + when + " (label cab3): 0 cells changed\n");

    // Both cells held something else before (4Eh and 4Ah), so exactly two cells differ from the
    // logged read.
    rig.programmer.set_cell(0x1A3, 0x00);
    rig.programmer.set_cell(0x1A4, 0x00);
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"-q", "--identify", "--log=" + log, "--label=cab3"}), 3);
    // A reference, not a copy: after the next run it shows that run's output, which the last check
    // of this test uses.
    const std::string& out = rig.files.standard_output;
    EXPECT_EQ(out.substr(out.rfind("since")), "since the read of " + when + " (label cab3): 2 cells changed\n");

    // With the backup gone, only the SHA-1 in the log is left to compare. It can tell that the
    // chip changed, but not in how many cells.
    std::filesystem::remove(backup);
    rig.files.standard_output.clear();
    EXPECT_EQ(rig.run({"-q", "--identify", "--log=" + log, "--label=cab3"}), 3);
    EXPECT_EQ(out.substr(out.rfind("since")), "since the read of " + when +
                                                  " (label cab3): the chip changed (its SHA-1 is another); " + backup +
                                                  " no longer holds that read, so no cell is counted\n");
}

TEST(LoggedReads, TheLastGoodReadOfTheLabelIsTaken) {
    // Each line after the first fails one condition: no chip sum, another label, another
    // operation, broken JSON, and an empty line. So the oldest entry stays the answer, and none of
    // the later lines may clear it.
    batch::LastLoggedRead last("cab3");
    last.take(R"({"time":"2026-12-20T03:10:00Z","label":"cab3","operation":"read","file":"a.hex","file_sha1":"f1","chip_sha1":"c1"})");
    last.take(R"({"time":"2026-12-21T03:10:00Z","label":"cab3","operation":"read","file":"b.hex","file_sha1":"f2","chip_sha1":null})");
    last.take(R"({"time":"2026-12-22T03:10:00Z","label":"cab4","operation":"read","file":"c.hex","file_sha1":"f3","chip_sha1":"c3"})");
    last.take(R"({"time":"2026-12-23T03:10:00Z","label":"cab3","operation":"verify","file":"d.hex","file_sha1":"f4","chip_sha1":"c4"})");
    last.take(R"({"time":"2026-12-24T03:10:00Z","label":"cab3","operation":"read", broken)");
    last.take("");
    ASSERT_TRUE(last.found());
    EXPECT_EQ(last.found()->file, "a.hex");
    EXPECT_EQ(last.found()->chip_sha1, "c1");
    EXPECT_EQ(batch::minute_of(last.found()->time), "2026-12-20 03:10");
    // Text that is not in the form of a logged time comes back unchanged.
    EXPECT_EQ(batch::minute_of("yesterday"), "yesterday");
}

TEST(Sha1List, ReadsSha1sumsLinesInBothFormsAndNamesTheRest) {
    const std::string sum = "0123456789abcdef0123456789ABCDEF01234567";
    const std::string lower = "0123456789abcdef0123456789abcdef01234567";
    const image::Sha1List list = image::read_sha1_list(
        "# comment\n" + sum + "  plain.bin\n" + sum + " *binary mode.bin\r\n\\" + sum + "  back\\\\slash\\nline\n" +
        "SHA1 (tagged.bin) = " + sum + "\n\n" + sum + " one-space.bin\n" + sum.substr(1) + "  short.bin\n" + sum +
        "  \n" + "\\" + sum + "  bad\\escape\n" + "SHA256 (x) = " + sum + "\n");
    std::vector<std::string> names;
    for (const image::Sha1Entry& entry : list.entries) {
        names.push_back(std::to_string(entry.line) + " " + entry.name);
        // The sum is given in mixed case and must come out in lower case, so that sums can be
        // compared as plain text.
        EXPECT_EQ(entry.sha1, lower);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"2 plain.bin", "3 binary mode.bin", "4 back\\slash\nline",
                                               "5 tagged.bin"}));
    EXPECT_EQ(list.bad_lines, (std::vector<int>{7, 8, 9, 10, 11}));
}
