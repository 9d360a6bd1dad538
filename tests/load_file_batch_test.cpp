// Load files through the command line's operations: each format's faults as
// the one line a write gives, the example files of real tools burned and
// verified in every format and from the menu, and --read then --write round
// trips (in process, and on build/earom-sim --chip).
#include <gtest/gtest.h>

#include <random>

#include "tests/support/child_process.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::end_record;
using fakes::hex_record;
using fakes::ProgramRig;
using fakes::s_record;
using fakes::TempFolder;

namespace {

// The example image: every format in examples/ holds these 256 bytes at 0.
std::string example_image() { return fakes::read_file("examples/counter.bin"); }

TEST(BatchWrite, EachFormatsFaultIsOneLineWithItsFileAndLineAndNothingIsWritten) {
    const std::string R1 = hex_record(0x10, {0x11, 0x22, 0x33});
    const std::string S1 = s_record('1', 0x10, {0x11, 0x22, 0x33});
    const std::string S9 = s_record('9', 0);
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> options;
        std::string line;  // after "FILE"
    };
    const Case cases[] = {
        // Intel hex.
        {"ihex bad checksum", R1 + "\n:0100000011EF\n" + end_record() + "\n", {}, ":2: bad checksum"},
        {"ihex cut short", R1 + "\n" + R1.substr(0, 12) + "\n", {}, ":2: record cut short"},
        {"ihex not hexadecimal", R1 + "\n:01000000G1EE\n", {}, ":2: 'G' is not a hexadecimal digit"},
        // Blanks, a tab, CR, NUL bytes and Ctrl-Z are text: no hint of a raw image.
        {"ihex with the bytes of text files", R1 + " \t\r\n" + std::string("\0\0\n", 3) + ":01000000G1EE\n\x1A", {},
         ":3: 'G' is not a hexadecimal digit"},
        {"ihex past 7FF", ":020000040000FA\n" + hex_record(0x7FF, {1, 2}) + "\n" + end_record() + "\n", {},
         ":2: address 0x800 is past the chip (0x0 to 0x7FF)"},
        {"ihex base past the chip", ":020000040001F9\n" + R1 + "\n" + end_record() + "\n", {},
         ":2: address 0x10010 is past the chip (0x0 to 0x7FF)"},
        {"ihex type not known", R1 + "\n" + hex_record(0, {}, 6) + "\n", {}, ":2: record type 06 is not known"},
        {"ihex data after the end", end_record() + "\n\n" + R1 + "\n", {}, ":3: data after the end record"},
        {"ihex one address, two values", R1 + "\n" + hex_record(0x12, {0x99}) + "\n" + end_record() + "\n", {},
         ":2: address 0x12 given twice, as 33 and as 99"},
        {"ihex past the chip at an offset", R1 + "\n" + end_record() + "\n", {"--offset=F800"},
         ":1: address 0x10 is past the chip (0xF800 to 0xFFFF)"},
        // S-records.
        {"srec bad checksum", S1.substr(0, S1.size() - 2) + "00\n" + S9 + "\n", {},
         ":1: bad checksum: the record says 00, its bytes give " + S1.substr(S1.size() - 2)},
        {"srec cut short", S1 + "\n" + S1.substr(0, 10) + "\n", {},
         ":2: record cut short: the byte count says 6 bytes, the line holds 3"},
        {"srec not hexadecimal", S1 + "\nS1060010112Z33C0\n", {}, ":2: 'Z' is not a hexadecimal digit"},
        {"srec past 7FF", s_record('1', 0x7FF, {1, 2}) + "\n" + S9 + "\n", {},
         ":1: address 0x800 is past the chip (0x0 to 0x7FF)"},
        {"srec type not known", S1 + "\n" + s_record('4', 0, {1}) + "\n", {}, ":2: record type S4 is not known"},
        {"srec data after the end", S1 + "\n" + S9 + "\n" + S1 + "\n", {}, ":3: data after the end record"},
        {"srec one address, two values", S1 + "\n" + s_record('1', 0x11, {0x99}) + "\n" + S9 + "\n", {},
         ":2: address 0x11 given twice, as 22 and as 99"},
        {"srec count wrong", S1 + "\n" + s_record('5', 3) + "\n", {},
         ":2: the count record says 3 data records, the file has 1 before it"},
        // Raw images, and a format named that the content is not in.
        {"raw too long", std::string(2049, 'x'), {},
         ": a raw image of 2049 bytes is longer than the chip's 2048 (give -F ihex or -F srec for a text file)"},
        {"raw empty", "", {}, ": the file is empty: no byte to burn"},
        {"S-records named Intel hex", S1 + "\n" + S9 + "\n", {"-F", "ihex"}, ":1: a record starts with ':', not 'S'"},
        {"Intel hex named S-records", R1 + "\n", {"--format=srec"},
         ":1: not an S-record: the line does not start with 'S'"},
        {"Intel hex of 3000 bytes named raw", std::string(3000, '\n') + R1, {"--format=bin"},
         ": a raw image of 3017 bytes is longer than the chip's 2048 (give -F ihex or -F srec for a text file)"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.write("image.file", c.content);
        ProgramRig rig;
        std::vector<std::string> arguments = c.options;
        arguments.push_back("--write=" + path);
        EXPECT_EQ(rig.run(arguments), 1) << c.name;
        EXPECT_EQ(rig.files.standard_error, path + c.line + "; nothing was written\n") << c.name;
        EXPECT_EQ(rig.files.standard_output, "") << c.name;
        EXPECT_EQ(rig.programmer.write_pulses(), 0) << c.name;
        EXPECT_EQ(fakes::read_file(path), c.content) << c.name;
    }
}

// Every example holds the same 256 bytes: written from the command line in
// each format (found from the content, and named), then verified; the
// Intel-hex ones whose records hold at most 24 bytes also burn and verify
// from the menu.
TEST(Examples, EachBurnsAndVerifiesFromTheCommandLineAndTheMenu) {
    const std::string image = example_image();
    ASSERT_EQ(image.size(), 256u);
    const struct {
        const char* file;
        const char* format;
        bool menu;
    } examples[] = {
        {"examples/counter.hex", "ihex", true},           {"examples/counter-elf.hex", "ihex", true},
        {"examples/counter-lf.hex", "ihex", true},        {"examples/counter-intelhex.hex", "ihex", true},
        {"examples/counter-srec_cat.hex", "ihex", false}, {"examples/counter.s19", "srec", false},
        {"examples/counter.bin", "bin", false},
    };
    for (const auto& e : examples) {
        for (const bool named : {false, true}) {
            std::vector<std::string> format;
            if (named) format = {std::string("--format=") + e.format};
            ProgramRig rig;
            std::vector<std::string> write = format;
            write.push_back(std::string("--write=") + e.file);
            EXPECT_EQ(rig.run(write), 0) << e.file << rig.files.standard_error;
            EXPECT_EQ(rig.files.standard_output, "wrote 256 bytes from " + std::string(e.file) + ", every byte read back\n");
            for (int cell = 0; cell < 2048; ++cell) {
                ASSERT_EQ(rig.programmer.cell(cell), cell < 256 ? uint8_t(image[size_t(cell)]) : 0xFF) << e.file << cell;
            }
            rig.files.standard_output.clear();
            std::vector<std::string> verify = format;
            verify.push_back(std::string("--verify=") + e.file);
            EXPECT_EQ(rig.run(verify), 0) << e.file;
            EXPECT_EQ(rig.files.standard_output, "all 256 bytes match\n") << e.file;
            EXPECT_TRUE(rig.programmer.violations().empty()) << e.file;
        }
        if (!e.menu) continue;
        ProgramRig menu;
        menu.keyboard.line("A").line(e.file).line("B").line(e.file).line("").line("Q");
        EXPECT_EQ(menu.run(), 0) << e.file;
        EXPECT_NE(menu.keyboard.transcript.find("  N O    E R R O R S    O N    C O M P A R E ."), std::string::npos)
            << e.file;
        for (int cell = 0; cell < 256; ++cell) ASSERT_EQ(menu.programmer.cell(cell), uint8_t(image[size_t(cell)])) << e.file;
        // The menu's burn from the command line too.
        ProgramRig burn;
        EXPECT_EQ(burn.run({e.file}), 0) << e.file;
        EXPECT_EQ(burn.programmer.cell(0xE0), 'E') << e.file;
    }
}

// 32-byte records are past the menu's limit of 24: the menu says so, and the
// command line takes them.
TEST(Examples, SrecCatsDefaultRecordsAreTooLongForTheMenuOnly) {
    ProgramRig rig;
    EXPECT_EQ(rig.run({"examples/counter-srec_cat.hex"}), 1);
    EXPECT_NE(rig.keyboard.transcript.find("BYTE COUNT > 24. BYTE_CNT = >32<"), std::string::npos);
    EXPECT_NE(rig.keyboard.transcript.find(
                  "BAD BYTE COUNT.\nNothing was written to the chip; earom --write FILE takes records of up to 255 bytes.\n"),
              std::string::npos)
        << rig.keyboard.transcript;
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
}

// The chip read into a file and written from it again, in each format and
// at an offset, gives every cell back.
TEST(RoundTrip, ReadThenWriteInEachFormatAndAtAnOffset) {
    std::mt19937 random(13);
    std::vector<uint8_t> cells(2048);
    for (auto& cell : cells) cell = uint8_t(random());
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string first_bytes;
    } cases[] = {
        {"backup.hex", {}, ":10000000"},
        {"backup.s19", {}, "S0030000FC\nS1130000"},
        {"backup.bin", {}, std::string(1, char(cells[0]))},
        {"backup.rom", {"--offset=F800"}, std::string(1, char(cells[0]))},
        {"backup.srec", {"--offset=0xF800"}, "S0030000FC\nS113F800"},
        {"backup.mot", {"--offset=1F800"}, "S0030000FC\nS21401F800"},
        {"backup.txt", {"-F", "srec"}, "S0030000FC\nS1130000"},
        {"backup.bin.hex", {"--offset=f800"}, ":10F80000"},
        {"backup.s19.x", {"--format=bin"}, std::string(1, char(cells[0]))},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = (folder.path() / c.name).string();
        ProgramRig source;
        for (int cell = 0; cell < 2048; ++cell) source.programmer.set_cell(cell, cells[size_t(cell)]);
        std::vector<std::string> read = c.options;
        read.push_back("--read=" + path);
        ASSERT_EQ(source.run(read), 0) << c.name << source.files.standard_error;
        const std::string file = fakes::read_file(path);
        EXPECT_EQ(file.substr(0, c.first_bytes.size()), c.first_bytes) << c.name;

        ProgramRig target;
        std::vector<std::string> write = c.options;
        write.push_back("--write=" + path);
        ASSERT_EQ(target.run(write), 0) << c.name << target.files.standard_error;
        for (int cell = 0; cell < 2048; ++cell) ASSERT_EQ(target.programmer.cell(cell), cells[size_t(cell)]) << c.name;
    }
}

// A backup read into a file of each known extension is written back and
// verified in the format that --read chose from the name, whatever its first
// cells hold (3Ah is ':', "S1" starts an S-record).
TEST(RoundTrip, ABackupOfEachExtensionRestoresWhateverItsFirstCellsHold) {
    const struct {
        const char* name;
        const char* starts;  // the file's first bytes; empty for a raw image
    } cases[] = {
        {"backup.bin", ""},            {"backup.ROM", ""},          {"backup.img", ""},
        {"backup.raw", ""},            {"backup.s19", "S0030000FC\nS113"}, {"backup.s28", "S0030000FC\nS214"},
        {"backup.S37", "S0030000FC\nS315"}, {"backup.srec", "S0030000FC\nS113"}, {"backup.mot", "S0030000FC\nS113"},
        {"backup.sx", "S0030000FC\nS113"},  {"backup.hex", ":10000000"}, {"backup.ihx", ":10000000"},
        {"backup.ihex", ":10000000"},
    };
    for (const auto& c : cases) {
        for (const char* first_cells : {":", "S1"}) {
            TempFolder folder;
            const std::string path = (folder.path() / c.name).string();
            ProgramRig source;
            for (int cell = 0; cell < 2048; ++cell) source.programmer.set_cell(cell, uint8_t(cell * 7));
            for (size_t cell = 0; first_cells[cell] != '\0'; ++cell) source.programmer.set_cell(int(cell), uint8_t(first_cells[cell]));
            ASSERT_EQ(source.run({"--read=" + path}), 0) << c.name << source.files.standard_error;
            // A raw image starts with the cells themselves.
            const std::string starts = *c.starts == '\0' ? std::string(first_cells) : std::string(c.starts);
            EXPECT_EQ(fakes::read_file(path).rfind(starts, 0), 0u) << c.name << ": " << fakes::read_file(path).substr(0, 20);

            ProgramRig target;
            ASSERT_EQ(target.run({"--write=" + path}), 0) << c.name << first_cells << target.files.standard_error;
            for (int cell = 0; cell < 2048; ++cell) {
                ASSERT_EQ(target.programmer.cell(cell), source.programmer.cell(cell)) << c.name << " cell " << cell;
            }
            target.files.standard_output.clear();
            EXPECT_EQ(target.run({"--verify=" + path}), 0) << c.name << first_cells << target.files.standard_error;
            EXPECT_EQ(target.files.standard_output, "all 2048 bytes match\n") << c.name;
        }
    }
}

// A raw backup under a name of no known extension, whose first cells look
// like a record (3Ah is ':'), is read as text from its content: the refusal
// says how to have it read as raw.
TEST(RoundTrip, ARawImageThatStartsLikeTextIsRefusedWithTheWayToWriteIt) {
    const struct {
        const char* name;
        std::string first_cells;
        uint8_t other_cells;
    } cases[] = {
        {"backup.dat", "S1", 0x80},        // a byte that no record file holds
        {"backup.dat", "S1", 0x7F},        // DEL is one too
        {"backup.hex", "AB", 0x80},        // a text format by name, a raw image by content
        {"backup", "\r\n:10\x01", 'A'},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = (folder.path() / c.name).string();
        ProgramRig source;
        for (int cell = 0; cell < 2048; ++cell) {
            source.programmer.set_cell(cell, size_t(cell) < c.first_cells.size() ? uint8_t(c.first_cells[size_t(cell)])
                                                                                  : c.other_cells);
        }
        ASSERT_EQ(source.run({"-F", "bin", "--read=" + path}), 0) << c.name << source.files.standard_error;

        ProgramRig refused;
        EXPECT_EQ(refused.run({"--write=" + path}), 1) << c.name;
        const std::string read_as = std::string(c.name) == "backup.hex" ? "its name" : "its first bytes";
        EXPECT_NE(refused.files.standard_error.find("; nothing was written (read as text from " + read_as +
                                                    "; give -F bin for a raw image)\n"),
                  std::string::npos)
            << c.name << refused.files.standard_error;
        EXPECT_EQ(refused.programmer.write_pulses(), 0) << c.name;

        ProgramRig target;
        ASSERT_EQ(target.run({"-F", "bin", "--write=" + path}), 0) << c.name << target.files.standard_error;
        for (int cell = 0; cell < 2048; ++cell) {
            ASSERT_EQ(target.programmer.cell(cell), source.programmer.cell(cell)) << c.name << " cell " << cell;
        }
    }
}

// On build/earom-sim --chip, a real process each time: the chip's file read
// out in one format and written into a new chip gives the same chip file. The
// chip is mostly erased, so that --only-changed writes few cells on the real
// clock.
void round_trip_on_the_simulator(const std::string& name, const std::vector<std::string>& options) {
    TempFolder folder;
    std::string cells(2048, '\xFF');
    for (int i = 0; i < 40; ++i) cells[size_t(i * 51)] = char(i * 37);
    const std::string chip = folder.write("chip.img", cells);
    const std::string file = (folder.path() / name).string();
    const std::string program = fakes::build_dir() + "/earom-sim";
    std::vector<std::string> read{program, "--chip=" + chip, "-q"};
    read.insert(read.end(), options.begin(), options.end());
    read.push_back("--read=" + file);
    const fakes::ChildRun reading = fakes::run_child(read, "", 60000);
    ASSERT_EQ(reading.status, 0) << reading.output;

    const std::string new_chip = (folder.path() / "new.img").string();
    std::vector<std::string> write{program, "--chip=" + new_chip, "-q", "-u"};
    write.insert(write.end(), options.begin(), options.end());
    write.push_back("--write=" + file);
    const fakes::ChildRun writing = fakes::run_child(write, "", 60000);
    ASSERT_EQ(writing.status, 0) << writing.output;
    EXPECT_NE(writing.output.find("wrote 40 bytes from " + file + ", every byte read back; 2008 already held"),
              std::string::npos)
        << writing.output;
    EXPECT_EQ(fakes::read_file(new_chip), cells);
}

TEST(RoundTripOnTheSimulator, IntelHex) { round_trip_on_the_simulator("backup.hex", {}); }
TEST(RoundTripOnTheSimulator, SRecordsAtOffsetF800) { round_trip_on_the_simulator("backup.s19", {"--offset=F800"}); }
TEST(RoundTripOnTheSimulator, RawImage) { round_trip_on_the_simulator("backup.bin", {}); }

}  // namespace
