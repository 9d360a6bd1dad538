// Reads an operator can trust: several whole reads voted into one image, the
// verdict's lines, the manifest beside the file, and the simulator's bit that
// fades between whole reads that lets a test make them disagree in a pattern.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/read_vote.h"
#include "batch/whole_reads.h"
#include "hardware/earom_cells.h"
#include "image/load_file.h"
#include "image/sha1_text.h"
#include "simulator/chip_fault_text.h"
#include "tests/support/fault_plans.h"
#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;
using fakes::plan_faults;
using fakes::TempFolder;
using nlohmann::json;

namespace {

// Loads a written file back so a test can compare its cells with the chip's. The format is worked
// out from the path alone, as neither of the other two arguments is given, so the extension
// matters: x.hex loads as Intel HEX and x.bin as binary. A load fault is recorded against the
// path, but the function still returns whatever cells the result has.
image::ChipCells cells_of(const std::string& path) {
    const std::string content = fakes::read_file(path);
    const image::LoadResult result =
        image::read_load_file(content, image::format_to_write(std::nullopt, path, std::nullopt).format);
    EXPECT_FALSE(result.fault) << path;
    return result.image.cells;
}

// One read of every cell: the value a cell gives in it.
image::ChipCells reading(std::initializer_list<std::pair<int, uint8_t>> cells) {
    image::ChipCells read{};
    // The cells a case does not name get the same value in every read, so only the named ones can
    // come out unstable. The ReadVote test looks at cell 100 for this 11.
    read.fill(0x11);
    // Addresses index the array unchecked, so they must lie within 0 to 7FF. An address given
    // twice keeps its last value.
    for (const auto& [address, value] : cells) read[static_cast<size_t>(address)] = value;
    return read;
}

// Flattens the verdict to plain strings that gtest can compare and print. The phrase passed in is
// what the verdict puts before "each cell's majority", and before the held value when a bit ties.
std::vector<std::string> lines_of(const batch::ReadsVote& vote) {
    std::vector<std::string> lines;
    for (const ShownText& line : batch::verdict_lines(vote, "x.hex holds")) lines.push_back(line.text());
    return lines;
}

}  // namespace

// Each bit voted on its own; an even count that ties keeps the first read's
// bit and says so; AND and OR take every read's bits.
TEST(ReadVote, EachBitTakesTheValueMostReadsGaveItOrTheirAndOrOr) {
    // Each case varies one cell only. In the expected lines the values stand by falling count, and
    // equal counts in the order the reads first gave them: reads 5A, 58, 58, 5A list 5A before 58,
    // though 58 is the smaller.
    const struct {
        const char* name;
        std::vector<image::ChipCells> reads;
        batch::MergeRule rule;
        // The byte the image must end up with. It need not be the value read most often, nor one
        // that any read gave: F0, 3C, F0 under AND give 30, and 01 with 80 under OR gives 81.
        uint8_t held;
        // A mask of the bits that were 1 in exactly half of the reads under the majority rule. 5A
        // and 58 differ in bit 1, so two reads of each give 02. The AND and OR cases expect 0,
        // since those rules have no tie to settle.
        uint8_t tied;
        std::vector<std::string> lines;
    } cases[] = {
        {"two of three",
         {reading({{0x1A3, 0x5A}}), reading({{0x1A3, 0x58}}), reading({{0x1A3, 0x5A}})},
         batch::MergeRule::majority, 0x5A, 0,
         {"1A3: read 5A 2 times, 58 1 time; unstable bits 1",
          "1 of 2048 cells differs between 3 reads; x.hex holds each cell's majority"}},
        {"the first read outvoted",
         {reading({{0x1A3, 0x58}}), reading({{0x1A3, 0x5A}}), reading({{0x1A3, 0x5A}})},
         batch::MergeRule::majority, 0x5A, 0,
         {"1A3: read 5A 2 times, 58 1 time; unstable bits 1",
          "1 of 2048 cells differs between 3 reads; x.hex holds each cell's majority"}},
        {"a tie of four",
         {reading({{0x1A3, 0x5A}}), reading({{0x1A3, 0x58}}), reading({{0x1A3, 0x58}}), reading({{0x1A3, 0x5A}})},
         batch::MergeRule::majority, 0x5A, 0x02,
         {"1A3: read 5A 2 times, 58 2 times; no majority, x.hex holds 5A (the first read's); read again with an odd "
          "--reads",
          "1 of 2048 cells differs between 4 reads; x.hex holds each cell's majority (1 without one: the first "
          "read's)"}},
        // Three values: bit 0 is 1 in three reads of four, bit 1 ties.
        {"a tie of a bit among three values",
         {reading({{7, 0x02}}), reading({{7, 0x03}}), reading({{7, 0x01}}), reading({{7, 0x01}})},
         batch::MergeRule::majority, 0x03, 0x02,
         {"007: read 01 2 times, 02 1 time, 03 1 time; no majority, x.hex holds 03 (bits 1 as the first read had "
          "them); read again with an odd --reads",
          "1 of 2048 cells differs between 4 reads; x.hex holds each cell's majority (1 without one: the first "
          "read's)"}},
        {"the AND of three",
         {reading({{0x7FF, 0xF0}}), reading({{0x7FF, 0x3C}}), reading({{0x7FF, 0xF0}})},
         batch::MergeRule::and_of_reads, 0x30, 0,
         {"7FF: read F0 2 times, 3C 1 time; unstable bits 2,3,6,7",
          "1 of 2048 cells differs between 3 reads; x.hex holds each cell's AND"}},
        {"the OR of two",
         {reading({{0, 0x01}}), reading({{0, 0x80}})},
         batch::MergeRule::or_of_reads, 0x81, 0,
         {"000: read 01 1 time, 80 1 time; unstable bits 0,7",
          "1 of 2048 cells differs between 2 reads; x.hex holds each cell's OR"}},
    };
    for (const auto& c : cases) {
        const batch::ReadsVote vote = batch::vote_reads(c.reads, c.rule);
        // An assertion that stops the test, because front() on an empty list below would be
        // undefined.
        ASSERT_EQ(vote.unstable.size(), 1u) << c.name;
        const batch::UnstableCell& cell = vote.unstable.front();
        EXPECT_EQ(cell.held, c.held) << c.name;
        EXPECT_EQ(cell.tied, c.tied) << c.name;
        EXPECT_EQ(vote.cells[static_cast<size_t>(cell.address)], c.held) << c.name;
        // No case varies cell 100, and equal bytes stay the same under majority, AND and OR, so it
        // must keep the fill value whatever the rule.
        EXPECT_EQ(vote.cells[0x100], 0x11) << c.name;
        EXPECT_EQ(lines_of(vote), c.lines) << c.name;
    }
    // With no cell unstable the verdict shrinks to a single line, with no count of cells and no
    // mention of the file.
    const batch::ReadsVote agreeing = batch::vote_reads({reading({}), reading({}), reading({})}, batch::MergeRule::majority);
    EXPECT_EQ(lines_of(agreeing), std::vector<std::string>{"all 3 reads agree"});
}

// The fault of the example: a bit that reads wrong in 30 % of reads.
// The reads name it, the file holds each cell's majority, and the manifest
// beside it says the same of every unstable cell.
TEST(TrustedReads, AFlakyBitIsNamedAndTheFileAndItsManifestAgreeOnIt) {
    const TempFolder folder;
    const std::string path = (folder.path() / "x.hex").string();
    ProgramRig rig;
    // Address, bit and percentage. Status 3 below needs the five reads to disagree. With
    // independent draws at 30 % all five would read right about 17 % of the time (0.7 to the
    // fifth), so the expected result rests on the sequence of draws the simulator makes.
    plan_faults(rig, {"flaky:1A3:1:30"});
    // Status 3 says that the reads disagreed. It is not a failure to read: the file and its
    // manifest are both written, as the checks below require.
    EXPECT_EQ(rig.run({"-q", "--read", path, "--reads=5", "--manifest", "--label=cab3"}), 3);
    const std::string& out = rig.files.standard_output;
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // output begins with the cell's line. The counts after it depend on the draws and are compared
    // with the manifest further down.
    EXPECT_EQ(out.rfind("1A3: read ", 0), 0u) << out;
    EXPECT_NE(out.find("; unstable bits 1\n1 of 2048 cells differs between 5 reads; " + path +
                       " holds each cell's majority\nread 2048 cells into " + path + ", its manifest into " + path +
                       ".json\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(rig.files.standard_error, "");

    const image::ChipCells cells = cells_of(path);
    const json manifest = json::parse(fakes::read_file(path + ".json"));
    const std::vector<std::string> fields = {"program", "version",   "time",  "programmer", "label",
                                             "reads",   "merge",     "file",  "format",     "file_sha1",
                                             "sum16",   "crc32",     "sha1",  "verdict",    "unstable_cells"};
    std::vector<std::string> keys;
    // The plain json type sorts its keys, which would hide the order they were written in. The
    // ordered type keeps the file's order, so a field moved, added or dropped in the manifest
    // fails here.
    const nlohmann::ordered_json in_order = nlohmann::ordered_json::parse(fakes::read_file(path + ".json"));
    for (const auto& field : in_order.items()) keys.push_back(field.key());
    EXPECT_EQ(keys, fields);
    EXPECT_EQ(manifest["program"], "earom-sim");
    EXPECT_EQ(manifest["label"], "cab3");
    EXPECT_EQ(manifest["reads"], 5);
    EXPECT_EQ(manifest["merge"], "majority");
    // The bare file name, without its folder, although the run was given the full path.
    EXPECT_EQ(manifest["file"], "x.hex");
    EXPECT_EQ(manifest["format"], "ihex");
    // Two different digests: file_sha1 covers the bytes of the HEX file as written, while sha1
    // below covers the 2048 cell values it stands for, so the latter does not depend on the file's
    // format.
    EXPECT_EQ(manifest["file_sha1"], image::sha1_text(fakes::read_file(path)));
    // The length is given outright because cells may hold zero bytes, which would end a C string
    // early.
    EXPECT_EQ(manifest["sha1"], image::sha1_text(std::string_view(reinterpret_cast<const char*>(cells.data()), 2048)));
    EXPECT_EQ(manifest["verdict"], "unstable");
    ASSERT_EQ(manifest["unstable_cells"].size(), 1u);
    const json& cell = manifest["unstable_cells"][0];
    EXPECT_EQ(cell["address"], "1A3");
    EXPECT_EQ(cell["bits"], json::array({1}));
    // Tallies the manifest's own counts. One flaky bit allows at most two values, and five reads
    // cannot split evenly between two, so the value with the highest count must be the majority
    // that the manifest, and the file, hold.
    int reads = 0;
    std::string most;
    int most_count = 0;
    for (const json& value : cell["values"]) {
        reads += value["count"].get<int>();
        if (value["count"].get<int>() > most_count) {
            most_count = value["count"].get<int>();
            most = value["value"];
        }
        // Each value and count in the manifest must also appear in the printed line, with "time"
        // for one and "times" otherwise.
        EXPECT_NE(out.find(value["value"].get<std::string>() + " " + std::to_string(value["count"].get<int>()) +
                           (value["count"] == 1 ? " time" : " times")),
                  std::string::npos)
            << value;
    }
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(cell["held"], most);
    EXPECT_EQ(cells[0x1A3], std::stoi(most, nullptr, 16));
    EXPECT_EQ(cell["no_majority_bits"], json::array());
    EXPECT_EQ(rig.programmer.write_pulses(), 0);
}

TEST(TrustedReads, AHealthyChipReadsTheSameEveryTime) {
    const TempFolder folder;
    const std::string path = (folder.path() / "x.bin").string();
    ProgramRig rig;
    // The product wraps at a byte: cell 100 decimal gets 300 - 256 = 44. As 3 is odd, any 256
    // neighbouring cells all differ, so reading a neighbour's cell by mistake would show.
    for (int cell = 0; cell < 2048; ++cell) rig.programmer.set_cell(cell, static_cast<uint8_t>(cell * 3));
    EXPECT_EQ(rig.run({"-q", "--read", path, "--reads=5", "--manifest"}), 0);
    EXPECT_EQ(rig.files.standard_output,
              "all 5 reads agree\nread 2048 cells into " + path + ", its manifest into " + path + ".json\n");
    const json manifest = json::parse(fakes::read_file(path + ".json"));
    EXPECT_EQ(manifest["verdict"], "stable");
    EXPECT_EQ(manifest["unstable_cells"], json::array());
    // Without --label the manifest gives the label as null, not as an empty text.
    EXPECT_EQ(manifest["label"], nullptr);
    EXPECT_EQ(manifest["format"], "bin");
    EXPECT_EQ(cells_of(path), fakes::chip_of(rig));
    // Five reads cost five times one read's pauses, the mode word once.
    EXPECT_EQ(rig.clock.paused_us(), 1000u + 5u * 2048u * 5000u);
}

// A bit that fades after the first passes: with three reads of five right the
// majority holds the stored value; with two of four a tie; AND and OR take the
// faded bit as the rule says.
TEST(TrustedReads, ABitThatFadesBetweenWholeReadsIsVotedAsTheRuleSays) {
    // A fault names the address, the bit and how many whole reads still see the stored value. With
    // 5A stored and bit 1 fading, reads go from 5A to 58, so PASSES 1 in three reads gives 5A, 58,
    // 58 and the majority holds 58, not what the chip stores. PASSES 5 in five reads never shows
    // the fade, hence status 0.
    const struct {
        std::string fault;
        std::vector<std::string> options;
        int status;
        // FILE stands for the path, which is known only once the case has its temporary folder.
        std::string lines;
        uint8_t held;
    } cases[] = {
        {"fading:1A3:1:3", {"--reads=5"}, 3,
         "1A3: read 5A 3 times, 58 2 times; unstable bits 1\n"
         "1 of 2048 cells differs between 5 reads; FILE holds each cell's majority\n",
         0x5A},
        {"fading:1A3:1:1", {"--reads=3"}, 3,
         "1A3: read 58 2 times, 5A 1 time; unstable bits 1\n"
         "1 of 2048 cells differs between 3 reads; FILE holds each cell's majority\n",
         0x58},
        {"fading:1A3:1:2", {"--reads=4"}, 3,
         "1A3: read 5A 2 times, 58 2 times; no majority, FILE holds 5A (the first read's); read again with an odd "
         "--reads\n"
         "1 of 2048 cells differs between 4 reads; FILE holds each cell's majority (1 without one: the first read's)\n",
         0x5A},
        {"fading:1A3:1:1", {"--reads=3", "--merge=and"}, 3,
         "1A3: read 58 2 times, 5A 1 time; unstable bits 1\n"
         "1 of 2048 cells differs between 3 reads; FILE holds each cell's AND\n",
         0x58},
        {"fading:1A3:1:1", {"--reads=3", "--merge=or"}, 3,
         "1A3: read 58 2 times, 5A 1 time; unstable bits 1\n"
         "1 of 2048 cells differs between 3 reads; FILE holds each cell's OR\n",
         0x5A},
        {"fading:1A3:1:5", {"--reads=5"}, 0, "all 5 reads agree\n", 0x5A},
    };
    for (const auto& c : cases) {
        const TempFolder folder;
        const std::string path = (folder.path() / "x.hex").string();
        ProgramRig rig;
        rig.programmer.set_cell(0x1A3, 0x5A);
        plan_faults(rig, {c.fault});
        std::vector<std::string> arguments = {"-q", "--read", path};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(rig.run(arguments), c.status) << c.fault;
        std::string lines = c.lines;
        // Replaces every FILE, as the tie's text has two. The search starts again from the
        // beginning each time, so the loop ends only if the path itself does not contain FILE.
        for (size_t at; (at = lines.find("FILE")) != std::string::npos;) lines.replace(at, 4, path);
        EXPECT_EQ(rig.files.standard_output, lines + "read 2048 cells into " + path + "\n") << c.fault;
        EXPECT_EQ(cells_of(path)[0x1A3], c.held) << c.fault;
        // The fault changes what is read, not what is stored.
        EXPECT_EQ(rig.programmer.cell(0x1A3), 0x5A) << c.fault;
    }
}

// The checksum and the dump vote the same way; the dump's verdict and that of
// a read to standard output go to standard error, the data alone to standard
// output.
TEST(TrustedReads, TheChecksumAndTheDumpAreOfTheVotedImage) {
    {
        ProgramRig rig;
        rig.programmer.set_cell(0x1A3, 0x5A);
        plan_faults(rig, {"fading:1A3:1:2"});
        EXPECT_EQ(rig.run({"-q", "--checksum", "--reads=3"}), 3);
        // A chip without a fault, read once, supplies the expected checksums. Two reads of three
        // give 5A, so the voted image must equal this chip's.
        ProgramRig steady;
        steady.programmer.set_cell(0x1A3, 0x5A);
        ASSERT_EQ(steady.run({"-q", "--checksum"}), 0);
        EXPECT_EQ(rig.files.standard_output,
                  "1A3: read 5A 2 times, 58 1 time; unstable bits 1\n"
                  "1 of 2048 cells differs between 3 reads; the checksums take each cell's majority\n" +
                      steady.files.standard_output);
    }
    for (const std::vector<std::string>& operation :
         {std::vector<std::string>{"--dump"}, std::vector<std::string>{"-F", "bin", "--read=-"}}) {
        ProgramRig rig;
        rig.programmer.set_cell(0x1A3, 0x5A);
        plan_faults(rig, {"fading:1A3:1:1"});
        std::vector<std::string> arguments = {"-q", "--reads=3"};
        arguments.insert(arguments.end(), operation.begin(), operation.end());
        EXPECT_EQ(rig.run(arguments), 3) << operation[0];
        // Here the fade wins: the reads are 5A, 58, 58. The expected data therefore comes from a
        // chip that really stores 58, read once, which shows that no line of the verdict slips
        // into standard output.
        ProgramRig faded;
        faded.programmer.set_cell(0x1A3, 0x58);
        std::vector<std::string> once = {"-q"};
        once.insert(once.end(), operation.begin(), operation.end());
        ASSERT_EQ(faded.run(once), 0);
        EXPECT_EQ(rig.files.standard_output, faded.files.standard_output) << operation[0];
        const std::string holder = operation[0] == "--dump" ? "the dump shows" : "standard output holds";
        EXPECT_EQ(rig.files.standard_error,
                  "earom-sim: note: 1A3: read 58 2 times, 5A 1 time; unstable bits 1\n"
                  "earom-sim: note: 1 of 2048 cells differs between 3 reads; " +
                      holder + " each cell's majority\n")
            << operation[0];
    }
}

// The break key and SIGTERM in the middle of the reads, and a fault writing
// the manifest, leave neither the file nor its manifest, nor a temporary file.
TEST(TrustedReads, ABreakOrAFaultLeavesNeitherTheFileNorItsManifest) {
    // 255 is the status for the break key; 143 is 128 + 15, the usual status for SIGTERM.
    for (const int status : {255, 143}) {
        const TempFolder folder;
        const std::string path = (folder.path() / "x.hex").string();
        ProgramRig rig;
        // The test is for equality, so the break is noted when the trace holds exactly 36,864
        // accesses and not again as it grows.
        rig.port.at_each_access = [&] {
            // Well into the third read.
            if (rig.port.trace.size() == 3u * 2048u * 6u) platform::note_break(status);
        };
        EXPECT_EQ(rig.run({"-q", "--read", path, "--reads=5", "--manifest"}), status);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << status;
        EXPECT_EQ(rig.files.standard_output, "") << status;
        EXPECT_TRUE(rig.files.open_handles.empty());
    }
    const TempFolder folder;
    const std::string path = (folder.path() / "x.hex").string();
    ProgramRig rig;
    // Lets the first flush pass and breaks at the second, so the run has already flushed output
    // that it must now take back.
    int flushes = 0;
    rig.files.after_flush = [&] {
        if (++flushes == 2) platform::note_break(143);
    };
    EXPECT_EQ(rig.run({"-q", "--read", path, "--reads=2", "--manifest"}), 143);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The manifest is a file of the run like FILE: an existing one is refused
// before the chip is read, unless --force; --read - has nowhere to put it.
TEST(TrustedReads, AnExistingManifestIsRefusedWithoutForceAndStandardOutputHasNone) {
    const TempFolder folder;
    const std::string path = (folder.path() / "x.hex").string();
    folder.write("x.hex.json", "{}\n");
    ProgramRig rig;
    // Empties the records first, so that the empty trace below speaks for this run alone.
    rig.clear_records();
    // Status 1 is for a file in the way; the misused options further down end with 2 and a hint to
    // --help.
    EXPECT_EQ(rig.run({"-q", "--read", path, "--manifest"}), 1);
    EXPECT_EQ(rig.files.standard_error, "earom-sim: " + path + ".json exists; give --force to replace it\n");
    EXPECT_TRUE(rig.port.trace.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(fakes::read_file(path + ".json"), "{}\n");

    ProgramRig forced;
    EXPECT_EQ(forced.run({"-q", "--read", path, "--manifest", "--force"}), 0);
    // A run without --reads counts as one read in the manifest.
    EXPECT_EQ(json::parse(fakes::read_file(path + ".json"))["reads"], 1);

    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } refused[] = {
        {{"--read=-", "--manifest"}, "--manifest needs --read of a file to lie beside, not - (standard output)"},
        {{"--read=x.hex", "--merge=and"}, "--merge needs --reads=K of 2 or more"},
        {{"--read=x.hex", "--reads=1"}, "option '--reads' needs a number of whole reads from 2 to 100, not '1'"},
        {{"--read=x.hex", "--reads=101"}, "option '--reads' needs a number of whole reads from 2 to 100, not '101'"},
        {{"--read=x.hex", "--reads=3", "--merge=xor"}, "option '--merge' needs majority, and or or, not 'xor'"},
        {{"--blank-check", "--reads=3"}, "--reads does not apply to --blank-check"},
        {{"--dump", "--manifest"}, "--manifest does not apply to --dump"},
        {{"--read=x.hex", "--label="}, "option '--label' needs a text that names the chip, such as cab3"},
    };
    for (const auto& c : refused) {
        ProgramRig usage;
        EXPECT_EQ(usage.run(c.arguments), 2) << c.line;
        EXPECT_EQ(usage.files.standard_error,
                  "earom-sim: " + c.line + "\nTry 'earom-sim --help' for more information.\n");
    }
}

// The manifest is one of the run's files: another role that names it is refused before anything is made.
TEST(TrustedReads, AManifestNamedByAnotherRoleOfTheRunIsRefused) {
    const TempFolder folder;
    const std::string path = (folder.path() / "x.hex").string();
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"--log=" + path + ".json", "--read", path, "--manifest"}, "--log names the manifest " + path + ".json"},
        {{"--trace=" + path + ".json", "--read", path, "--manifest"}, "--trace names the manifest " + path + ".json"},
        {{"--chip=" + path + ".json", "--read", path, "--manifest"}, "--manifest names the chip image " + path + ".json"},
    };
    for (const auto& c : cases) {
        ProgramRig rig;
        EXPECT_EQ(rig.run(c.arguments), 2) << c.line;
        EXPECT_EQ(rig.files.standard_error, "earom-sim: " + c.line + "\nTry 'earom-sim --help' for more information.\n");
        // Not even the log or the trace may exist, so the clash has to be found before any of them
        // is opened.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.line;
    }
}

TEST(TrustedReads, TheLabelIsInEveryLogLine) {
    const TempFolder folder;
    const std::string log = (folder.path() / "l.jsonl").string();
    ProgramRig rig;
    EXPECT_EQ(rig.run({"-q", "--blank-check", "--label=cab 3", "--log=" + log}), 0);
    // The same log serves both runs and the second adds its line after the first. Its null label
    // shows that a label does not carry over from one run to the next.
    EXPECT_EQ(rig.run({"-q", "--blank-check", "--log=" + log}), 0);
    const std::string text = fakes::read_file(log);
    const size_t end = text.find('\n');
    EXPECT_EQ(json::parse(text.substr(0, end))["label"], "cab 3");
    // Parsing the rest as one document allows only white space after it, so a third line in the
    // log would fail here.
    EXPECT_EQ(json::parse(text.substr(end + 1))["label"], nullptr);
}

TEST(FadingFault, ReadsAsStoredForItsPassesThenTheWrongWay) {
    // The values just outside the allowed range, 0 and 101.
    const struct {
        std::string text;
        std::string fault;
    } refused[] = {
        {"fading:1A3:1:0", "option '--chip-fault' needs fading:ADDR:BIT[:PASSES] (ADDR hexadecimal 0 to 7FF, BIT 0 "
                           "to 7, PASSES 1 to 100), not 'fading:1A3:1:0'"},
        {"fading:1A3:1:101", "option '--chip-fault' needs fading:ADDR:BIT[:PASSES] (ADDR hexadecimal 0 to 7FF, BIT "
                             "0 to 7, PASSES 1 to 100), not 'fading:1A3:1:101'"},
    };
    for (const auto& c : refused) {
        simulator::FaultPlan plan;
        EXPECT_EQ(simulator::add_fault(plan, c.text), c.fault);
    }
    ProgramRig rig;
    rig.programmer.set_cell(5, 0x00);
    // Two faults on one cell fade independently: bit 7 after three passes, and bit 0, given no
    // PASSES, after one.
    plan_faults(rig, {"fading:5:7:3", "fading:5:0"});
    std::vector<int> seen;
    // Each pass reads cell 5, then 6; the next goes back to 5.
    ASSERT_EQ(rig.call([&] {
        for (int pass = 0; pass < 5; ++pass) {
            seen.push_back(READ_EAROM(5));
            // Moves the address on, so that the next read of cell 5 is a step back, as when a
            // whole read starts over.
            READ_EAROM(6);
        }
    }),
              ProgramRig::NOT_ENDED);
    // Pass by pass: both bits as stored, then bit 0 wrong for two passes (01), then bit 7 as well
    // (80 + 01 = 81). The stored bits are 0, so the wrong way is 1.
    EXPECT_EQ(seen, (std::vector<int>{0x00, 0x01, 0x01, 0x81, 0x81}));
    EXPECT_EQ(rig.programmer.cell(5), 0x00);
}
