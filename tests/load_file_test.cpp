// The load-file readers and writers, on bytes in memory: each format's faults
// with their line, the format found from the content, and every writer read
// back by its reader.
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include <cstdlib>

#include <cstdio>

#include <random>

#include "image/load_file.h"
#include "tests/fuzz/load_file_reference.h"
#include "tests/support/records.h"
#include "tests/support/scripted_terminal.h"

using fakes::s_record;
using image::FileFormat;

namespace {

std::string lines(const std::vector<std::string>& records, const char* line_end = "\n") {
    std::string text;
    for (const std::string& record : records) text += record + line_end;
    return text;
}

// A record with one character changed.
std::string with(std::string record, size_t at, char character) {
    // The record is taken by value, so the shared constants stay as they are. The position must
    // lie inside the record. In S1 below, positions 2 and 3 are the byte count, 4 to 7 the
    // address, 8 to 13 the data and the last two the checksum, so position 9 is the second digit
    // of the first data byte.
    record[at] = character;
    return record;
}

// One file that must be refused. The line counts from 1 and takes in blank lines; it is 0 when the
// fault belongs to the whole file, as for an empty file or a raw image that is too long.
struct FaultCase {
    const char* name;
    std::string content;
    int line;
    std::string message;
};

// Compares both the line and the full message, so any change of wording in the reader shows up
// here. The ASSERT keeps the code below it from reading a fault that is not there; it leaves this
// function, so the cases after the failing one are not run. With the default offset of 0 the
// chip's range in the messages is 0x0 to 0x7FF.
void expect_faults(FileFormat format, const std::vector<FaultCase>& cases, uint64_t offset = 0) {
    for (const FaultCase& c : cases) {
        const image::LoadResult result = image::read_load_file(c.content, format, offset);
        ASSERT_TRUE(result.fault.has_value()) << c.name;
        EXPECT_EQ(result.fault->line, c.line) << c.name;
        EXPECT_EQ(result.fault->message, c.message) << c.name;
    }
}

// A header record with three bytes of text. Its bytes never become cells, and the count records
// below do not count it: a file of S0 and S1 has one data record.
const std::string S0 = s_record('0', 0, {'h', 'd', 'r'});
// Gives cells 0x10, 0x11 and 0x12 the values 11, 22 and 33. Its byte count is 6: two address
// bytes, three data bytes and the checksum. The cases below cut it, change it or repeat it, and
// their expected numbers follow from this layout.
const std::string S1 = s_record('1', 0x0010, {0x11, 0x22, 0x33});
const std::string S9 = s_record('9', 0);

TEST(SRecords, EachFaultIsOneLineNamingWhereAndWhat) {
    // The first byte lands on the last cell, 0x7FF, and the second on 0x800, so the message must
    // name the first address that does not fit and not the record's own address.
    const std::string s1_two = s_record('1', 0x07FF, {1, 2});
    expect_faults(FileFormat::s_records, {
        {"bad checksum", lines({S0, with(S1, S1.size() - 1, S1.back() == '0' ? '1' : '0'), S9}), 2,
         "bad checksum: the record says " + S1.substr(S1.size() - 2, 1) + (S1.back() == '0' ? "1" : "0") +
             ", its bytes give " + S1.substr(S1.size() - 2)},
        {"cut short", lines({S0, S1.substr(0, S1.size() - 4), S9}), 2,
         "record cut short: the byte count says 6 bytes, the line holds 4"},
        {"no byte count", lines({S0, "S1"}), 2, "record cut short: no byte count"},
        {"the S alone", lines({"S"}), 1, "record cut short: no record type after 'S'"},
        {"not a hexadecimal digit", lines({S0, with(S1, 9, 'G'), S9}), 2, "'G' is not a hexadecimal digit"},
        {"a NUL inside a record", lines({S0, with(S1, 9, '\0'), S9}), 2, "byte 00 is not a hexadecimal digit"},
        {"a blank inside a record", lines({S0, with(S1, 9, ' '), S9}), 2, "' ' is not a hexadecimal digit"},
        {"an address past 7FF", lines({S0, s1_two, S9}), 2, "address 0x800 is past the chip (0x0 to 0x7FF)"},
        {"an S2 address past the chip", lines({s_record('2', 0x10000, {1})}), 1,
         "address 0x10000 is past the chip (0x0 to 0x7FF)"},
        {"type S4", lines({S0, s_record('4', 0, {1}), S9}), 2, "record type S4 is not known"},
        {"type SX", lines({S0, "SX0300FC", S9}), 2, "record type SX is not known"},
        {"data after the end record", lines({S0, S9, S1}), 3, "data after the end record"},
        {"a second end record", lines({S0, S1, S9, S9}), 4, "data after the end record"},
        {"two values for one address", lines({S1, s_record('1', 0x0012, {0x33, 0x44}), s_record('1', 0x0011, {0x99})}),
         3, "address 0x11 given twice, as 22 and as 99"},
        {"a count record that is wrong", lines({S0, S1, s_record('5', 2), S9}), 3,
         "the count record says 2 data records, the file has 1 before it"},
        {"an S6 count that is wrong", lines({S1, S1, s_record('6', 1)}), 3,
         "the count record says 1 data records, the file has 2 before it"},
        {"a byte count too small", lines({"S1020000FD"}), 1, "byte count 2 is too small for an S1 record (at least 3)"},
        {"text after the checksum", lines({S0, S1 + "00", S9}), 2,
         "2 characters after the checksum (the byte count says 6 bytes)"},
        {"text after the checksum and a blank", lines({S1 + " ;x"}), 1, "' ' is not a hexadecimal digit"},
        {"data after the count record", lines({S0, S1, s_record('5', 1), S1}), 4,
         "the file ends without an end record (S7, S8 or S9) or a count record (S5, S6): cut short?"},
        {"no end record", lines({S0, S1, "", " "}), 4, "the file ends without an end record (S7, S8 or S9) or a count record (S5, S6): cut short?"},
        {"only blank lines", lines({"", "\t"}), 2, "the file ends without an end record (S7, S8 or S9) or a count record (S5, S6): cut short?"},
        {"nothing", "", 0, "the file holds no records"},
        {"a line that is not a record", lines({S0, S1, ":00000001FF"}), 3,
         "not an S-record: the line does not start with 'S'"},
        {"lines are counted with the blank ones", lines({S0, "", "  ", S1, with(S1, 2, 'Z')}, "\r\n"), 5,
         "'Z' is not a hexadecimal digit"},
        {"the first fault of several", lines({S0, with(S1, 4, 'x'), S1.substr(0, 6)}), 2,
         "'x' is not a hexadecimal digit"},
    });
}

// The counterpart of the fault cases: files that must be read without a fault, with exactly the
// cells they give.
TEST(SRecords, HeadersCountsEndsAndEveryAddressLength) {
    struct Case {
        const char* name;
        std::string content;
        uint64_t offset;
        // Pairs of cell and value. The cell is the place on the chip, after the offset has been
        // taken off the record's address.
        std::vector<std::pair<int, int>> cells;
    };
    // With offset F800, address FFFF is cell 0x7FF, the last one. The lower-case record borrows
    // its checksum from s_record, since position 14 is where the checksum starts after three data
    // bytes. A file that holds only a header and an end record is valid and gives no cells.
    const Case cases[] = {
        {"S0 S1 S5 S9", lines({S0, S1, s_record('5', 1), S9}), 0, {{0x10, 0x11}, {0x11, 0x22}, {0x12, 0x33}}},
        {"S5 last, as srec_cat ends", lines({S0, S1, s_record('5', 1)}), 0, {{0x10, 0x11}, {0x11, 0x22}, {0x12, 0x33}}},
        {"S2 and S8", lines({s_record('2', 0x0007FE, {1, 2}), s_record('8', 0)}), 0, {{0x7FE, 1}, {0x7FF, 2}}},
        {"S3 and S7", lines({s_record('3', 0x00000000, {7}), s_record('7', 0)}), 0, {{0, 7}}},
        {"S1 at F800 with offset F800", lines({s_record('1', 0xF800, {1}), s_record('1', 0xFFFF, {2}), S9}), 0xF800,
         {{0, 1}, {0x7FF, 2}}},
        {"S3 at FFFFF800 with offset FFFFF800", lines({s_record('3', 0xFFFFF800, {9}), s_record('7', 0)}),
         0xFFFFF800, {{0, 9}}},
        {"CR LF, CR, blanks after a record, blank lines after the end",
         S0 + "\r\n\r\n" + S1 + "  \t\r" + S9 + "\r\n\r\n \t\r\n", 0, {{0x10, 0x11}, {0x11, 0x22}, {0x12, 0x33}}},
        {"lower-case digits", lines({"S1060010aabbcc" + s_record('1', 0x10, {0xAA, 0xBB, 0xCC}).substr(14), S9}), 0,
         {{0x10, 0xAA}, {0x11, 0xBB}, {0x12, 0xCC}}},
        {"one address twice with one value", lines({S1, s_record('1', 0x11, {0x22}), S9}), 0,
         {{0x10, 0x11}, {0x11, 0x22}, {0x12, 0x33}}},
        {"a byte-order mark first", "\xEF\xBB\xBF" + lines({S1, S9}), 0, {{0x10, 0x11}, {0x11, 0x22}, {0x12, 0x33}}},
        {"only a header", lines({S0, S9}), 0, {}},
    };
    for (const Case& c : cases) {
        const image::LoadResult result = image::read_load_file(c.content, FileFormat::s_records, c.offset);
        // The streamed text is evaluated only when the assertion fails, which is when there is a
        // fault to read, so reaching into the optional here is sound. The ASSERT also stops the
        // test before it looks at an image that was not loaded.
        ASSERT_FALSE(result.fault.has_value()) << c.name << ": " << result.fault->line << ": " << result.fault->message;
        // The count catches cells that were given but are not in the list; the loop below alone
        // would miss them.
        EXPECT_EQ(result.image.given_count(), int(c.cells.size())) << c.name;
        for (const auto& [cell, value] : c.cells) {
            EXPECT_TRUE(result.image.given[size_t(cell)]) << c.name << " cell " << cell;
            EXPECT_EQ(result.image.cells[size_t(cell)], value) << c.name << " cell " << cell;
        }
    }
}

// What text editors and tools leave around the records: a byte-order mark
// first, blanks, tabs and NUL padding on lines of their own.
TEST(TextFormats, AByteOrderMarkFirstAndBlankTabAndNulLinesAreSkipped) {
    // Three kinds of padding line: an empty one, one of blanks and a tab, and one of 16 NUL bytes.
    // The NUL bytes come from a counted string because a plain literal would end at the first of
    // them.
    const std::string padding = std::string("\r\n  \t\r\n") + std::string(16, '\0') + "\r\n";
    const struct {
        FileFormat format;
        std::string records, end;
    } cases[] = {
        {FileFormat::intel_hex, fakes::hex_record(0x10, {0x11, 0x22, 0x33}), fakes::end_record()},
        {FileFormat::s_records, S1, S9},
    };
    for (const auto& c : cases) {
        // NUL bytes before the first record would make it a raw image.
        const std::string content = "\xEF\xBB\xBF\r\n \t\n" + c.records + padding + c.end + padding;
        // The format has to be found past the mark and the blank lines, before the reader is
        // called with that same format.
        EXPECT_EQ(image::format_of_content(content), c.format);
        const image::LoadResult result = image::read_load_file(content, c.format);
        ASSERT_FALSE(result.fault.has_value()) << result.fault->line << ": " << result.fault->message;
        EXPECT_EQ(result.image.given_count(), 3);
        EXPECT_EQ(result.image.cells[0x12], 0x33);
        // A mark anywhere else is no blank.
        const image::LoadResult later = image::read_load_file(c.records + "\n\xEF\xBB\xBF" + c.end, c.format);
        ASSERT_TRUE(later.fault.has_value());
        EXPECT_EQ(later.fault->line, 2);
    }
}

// DOS and CP/M tools end a text file with Ctrl-Z and pad its last block with
// more: that tail ends the text, as in the menu's passes. A Ctrl-Z with
// records after it is no padding.
TEST(TextFormats, ACtrlZTailEndsTheTextAndACtrlZBeforeRecordsIsRefused) {
    const std::string R1 = fakes::hex_record(0x10, {0x11, 0x22, 0x33});
    // 41 Ctrl-Z bytes in a row, as in the unused rest of a last block.
    const std::string cpm_block = "\x1A" + std::string(40, '\x1A');
    const struct {
        FileFormat format;
        std::string records, end;
        std::string refused_at_2;  // the message for a Ctrl-Z line with records after it
    } cases[] = {
        {FileFormat::intel_hex, R1, fakes::end_record(), "a record starts with ':', not byte 1A"},
        {FileFormat::s_records, S1, S9, "not an S-record: the line does not start with 'S'"},
        // srec_cat without a start address ends with a count record.
        {FileFormat::s_records, S1, s_record('5', 1), "not an S-record: the line does not start with 'S'"},
    };
    for (const auto& c : cases) {
        // The tails run from a lone Ctrl-Z directly behind the end record, with no line break, to
        // a mix of line ends, NUL bytes, a blank and a second Ctrl-Z. The last one is built with
        // its length of 9 because it holds NUL bytes.
        const std::vector<std::string> tails = {"\x1A", "\r\n\x1A", "\r\n" + cpm_block, std::string("\r\n\x1A\r\n\0\0 \x1A", 9)};
        for (const std::string& tail : tails) {
            const image::LoadResult result = image::read_load_file(c.records + "\r\n" + c.end + tail, c.format);
            ASSERT_FALSE(result.fault.has_value()) << result.fault->line << ": " << result.fault->message;
            EXPECT_EQ(result.image.given_count(), 3);
            EXPECT_EQ(result.image.cells[0x12], 0x33);
        }
        // The records before a Ctrl-Z are the whole text: without their end they were cut short.
        const image::LoadResult cut = image::read_load_file(c.records + "\r\n\x1A", c.format);
        ASSERT_TRUE(cut.fault.has_value());
        EXPECT_EQ(cut.fault->line, 1);
        EXPECT_NE(cut.fault->message.find("cut short?"), std::string::npos) << cut.fault->message;
        const image::LoadResult joined = image::read_load_file(c.records + "\r\n\x1A\r\n" + c.end + "\r\n", c.format);
        ASSERT_TRUE(joined.fault.has_value());
        EXPECT_EQ(joined.fault->line, 2);
        EXPECT_EQ(joined.fault->message, c.refused_at_2);
    }
}

TEST(RawBinary, AtMost2048BytesCellZeroFirst) {
    expect_faults(FileFormat::raw_binary, {
        {"2049 bytes", std::string(2049, '\x12'), 0,
         "a raw image of 2049 bytes is longer than the chip's 2048 (give -F ihex or -F srec for a text file)"},
        {"empty", "", 0, "the file is empty: no byte to burn"},
    });
    for (const size_t size : {size_t(1), size_t(100), size_t(2048)}) {
        std::string bytes;
        // The step of 13 is odd, so the pattern runs through all 256 byte values before it
        // repeats, and a byte put in a neighbouring cell is noticed.
        for (size_t i = 0; i < size; ++i) bytes.push_back(char(i * 13 + 1));
        // A raw image has no addresses: the offset does not move it.
        for (const uint64_t offset : {uint64_t(0), uint64_t(0xF800)}) {
            const image::LoadResult result = image::read_load_file(bytes, FileFormat::raw_binary, offset);
            ASSERT_FALSE(result.fault.has_value()) << size;
            EXPECT_EQ(result.image.given_count(), int(size));
            for (size_t i = 0; i < size; ++i) EXPECT_EQ(result.image.cells[i], uint8_t(bytes[i]));
            // The first cell past a short image must read FF. A full image has no such cell, and
            // the check on the size keeps the index inside the array.
            if (size < 2048) EXPECT_EQ(result.image.cells[size], 0xFF);
        }
    }
}

TEST(FormatDetection, FromTheFirstCharactersThatAreNotBlank) {
    // An S counts only in upper case and with a digit behind it, so "S", "SX" and "s1" are raw
    // while "S1" is enough. A NUL byte is not skipped here, although the reader skips lines of NUL
    // bytes between records. The ELF literal is split in two because the E would otherwise be
    // taken as a further digit of the hexadecimal escape.
    const struct {
        std::string content;
        FileFormat format;
    } cases[] = {
        {":00000001FF\n", FileFormat::intel_hex},
        {"\r\n\r\n  :00000001FF\n", FileFormat::intel_hex},
        {"\xEF\xBB\xBF:00000001FF\n", FileFormat::intel_hex},
        {"S0030000FC\n", FileFormat::s_records},
        {"\nS9030000FC\n", FileFormat::s_records},
        {"S", FileFormat::raw_binary},
        {"S1", FileFormat::s_records},  // a file cut short after its first two characters
        {"SX", FileFormat::raw_binary},
        {"s1", FileFormat::raw_binary},
        {"", FileFormat::raw_binary},
        {std::string("\0:", 2), FileFormat::raw_binary},
        {"\x7F" "ELF", FileFormat::raw_binary},
        {";:00000001FF", FileFormat::raw_binary},
    };
    for (const auto& c : cases) EXPECT_EQ(image::format_of_content(c.content), c.format) << c.content;
}

// One precedence for a file read and a file written: -F, else the name's
// extension (not for "-"), else the settings' default, else the content or
// Intel hex.
TEST(FormatNames, TheGivenFormatThenTheExtensionThenTheDefaultThenTheLastResort) {
    using image::FormatSource;
    const auto srec = std::optional<FileFormat>(FileFormat::s_records);
    const auto bin = std::optional<FileFormat>(FileFormat::raw_binary);
    const std::string hex_text = ":00000001FF\r\n";
    // Each row has a stronger source disagree with the weaker ones where both exist: in the first,
    // the given S-record format wins over both the .bin name and the raw default. The expected
    // source is the same for reading and writing, even where the two reach their format
    // differently.
    const struct {
        std::optional<FileFormat> given;
        const char* path;
        std::optional<FileFormat> settings_default;
        FileFormat read;  // from hex_text's content at last
        FileFormat written;
        FormatSource source;
    } cases[] = {
        {srec, "a.bin", bin, FileFormat::s_records, FileFormat::s_records, FormatSource::given},
        {std::nullopt, "a.bin", srec, FileFormat::raw_binary, FileFormat::raw_binary, FormatSource::extension},
        {std::nullopt, "a.dat", srec, FileFormat::s_records, FileFormat::s_records, FormatSource::settings_default},
        {std::nullopt, "-", bin, FileFormat::raw_binary, FileFormat::raw_binary, FormatSource::settings_default},
        {std::nullopt, "a.dat", std::nullopt, FileFormat::intel_hex, FileFormat::intel_hex, FormatSource::last_resort},
        {std::nullopt, "-", std::nullopt, FileFormat::intel_hex, FileFormat::intel_hex, FormatSource::last_resort},
    };
    // Reading and writing take the same three sources in the same order; only reading also gets
    // the content. In the last two rows both end at Intel hex because hex_text happens to be that,
    // so the two checks after the loop use S-record content to tell the last resorts apart.
    for (const auto& c : cases) {
        const image::ChosenFormat read = image::format_to_read(c.given, c.path, c.settings_default, hex_text);
        const image::ChosenFormat written = image::format_to_write(c.given, c.path, c.settings_default);
        EXPECT_EQ(read.format, c.read) << c.path;
        EXPECT_EQ(written.format, c.written) << c.path;
        EXPECT_EQ(read.source, c.source) << c.path;
        EXPECT_EQ(written.source, c.source) << c.path;
    }
    // The last resort of a file read is its content; of a file written, Intel hex.
    EXPECT_EQ(image::format_to_read(std::nullopt, "a.dat", std::nullopt, "S0030000FC\n").format, FileFormat::s_records);
    EXPECT_EQ(image::format_to_write(std::nullopt, "a.dat", std::nullopt).format, FileFormat::intel_hex);
}

TEST(FormatNames, OptionNamesAndFileExtensions) {
    EXPECT_EQ(image::format_named("ihex"), FileFormat::intel_hex);
    EXPECT_EQ(image::format_named("srec"), FileFormat::s_records);
    EXPECT_EQ(image::format_named("bin"), FileFormat::raw_binary);
    // The option names and the file extensions are separate lists: "hex" is an extension that is
    // known, but not a name for -F.
    EXPECT_EQ(image::format_named("hex"), std::nullopt);
    // Only the last part of the path counts, in either case of letters: dir.s19/a.ROM is raw by
    // its .ROM, and a.bin/backup has no extension at all. Names without a known extension fall to
    // Intel hex, the last resort of a written file.
    const struct {
        const char* name;
        FileFormat format;
    } cases[] = {
        {"a.bin", FileFormat::raw_binary},     {"dir.s19/a.ROM", FileFormat::raw_binary},
        {"a.img", FileFormat::raw_binary},     {"a.s19", FileFormat::s_records},
        {"a.srec", FileFormat::s_records},     {"a.MOT", FileFormat::s_records},
        {"a.hex", FileFormat::intel_hex},      {"a", FileFormat::intel_hex},
        {"a.bin/backup", FileFormat::intel_hex}, {"-", FileFormat::intel_hex},
        {"bin", FileFormat::intel_hex},          {"backups/img", FileFormat::intel_hex},  // no extension
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image::format_to_write(std::nullopt, c.name, std::nullopt).format, c.format) << c.name;
    }

    // The extensions that name a format for --write and --verify too; any
    // other name leaves it to the content.
    const struct {
        // Only the last extension is looked at, so a.s28.txt names no format and asks for no
        // longer addresses. A name that is nothing but an extension, .hex, still counts. The
        // address length is 2 for every name here except .s28 with 3 and .s37 with 4, also for
        // names that are not S-records.
        const char* name;
        std::optional<FileFormat> format;
        int address_bytes;
    } extensions[] = {
        {"a.bin", FileFormat::raw_binary, 2},   {"a.Rom", FileFormat::raw_binary, 2},  {"a.img", FileFormat::raw_binary, 2},
        {"a.RAW", FileFormat::raw_binary, 2},   {"a.s19", FileFormat::s_records, 2},   {"a.s28", FileFormat::s_records, 3},
        {"a.S37", FileFormat::s_records, 4},    {"a.srec", FileFormat::s_records, 2},  {"a.mot", FileFormat::s_records, 2},
        {"a.sx", FileFormat::s_records, 2},     {"a.hex", FileFormat::intel_hex, 2},   {"a.IHX", FileFormat::intel_hex, 2},
        {"a.ihex", FileFormat::intel_hex, 2},   {"a.dat", std::nullopt, 2},            {"a", std::nullopt, 2},
        {"a.hex/b", std::nullopt, 2},           {"a.s28.txt", std::nullopt, 2},        {"-", std::nullopt, 2},
        {".hex", FileFormat::intel_hex, 2},
    };
    for (const auto& e : extensions) {
        EXPECT_EQ(image::format_of_extension(e.name), e.format) << e.name;
        EXPECT_EQ(image::s_record_address_bytes_for_file_name(e.name), e.address_bytes) << e.name;
    }
}

// .s28 and .s37 ask for S2 and S3 records even where 16-bit addresses would
// do, and read back the same.
TEST(SRecordWriter, TakesTheLeastAddressLengthAsked) {
    image::ChipImage chip;
    for (int cell = 0; cell < 2048; ++cell) {
        chip.cells[size_t(cell)] = uint8_t(cell * 3);
        chip.given[size_t(cell)] = true;
    }
    for (const int bytes : {2, 3, 4}) {
        const std::string file = image::write_load_file(chip, FileFormat::s_records, 0x100, bytes);
        // The first line is the S0 header, so the two characters after the first line end are the
        // type of the first data record.
        const std::string second_line = file.substr(file.find('\n') + 1, 2);
        EXPECT_EQ(second_line, std::string("S") + char('1' + bytes - 2)) << bytes;
        // The end record's type falls as the address grows: 2, 3 and 4 bytes give S9, S8 and S7,
        // next to data records S1, S2 and S3. Searching for the last S finds the end record
        // because hexadecimal digits hold no S.
        EXPECT_EQ(file.substr(file.rfind('S'), 2), std::string("S") + char('9' - (bytes - 2))) << bytes;
        const image::LoadResult back = image::read_load_file(file, FileFormat::s_records, 0x100);
        ASSERT_FALSE(back.fault) << back.fault->message;
        EXPECT_EQ(back.image.cells, chip.cells);
    }
    // Addresses that need more than asked get more.
    const std::string high = image::write_load_file(chip, FileFormat::s_records, 0x10000, 2);
    EXPECT_EQ(high.substr(high.find('\n') + 1, 2), "S2");
}

// Every writer's file read back by its reader gives every cell, at every
// offset the format can hold.
TEST(Writers, EachFormatReadsBackToTheSameImage) {
    // A fixed seed gives the same cells on each run, so a failure can be repeated.
    std::mt19937 random(20240613);
    image::ChipImage chip;
    for (auto& cell : chip.cells) cell = uint8_t(random());
    for (const FileFormat format : {FileFormat::intel_hex, FileFormat::s_records, FileFormat::raw_binary}) {
        // The last offset puts the last cell at 0xFFFFFFFF, the highest 32-bit address. 0x1F800 is
        // past 16 bits and so needs the longer address forms of both text formats.
        for (const uint64_t offset : {uint64_t(0), uint64_t(0xF800), uint64_t(0x1F800), uint64_t(0xFFFFF800)}) {
            const std::string file = image::write_load_file(chip, format, offset);
            // For the raw image this holds only because the first random cells do not look like a
            // record: a first cell of 3Ah would be taken for Intel hex. Keep that in mind when
            // changing the seed.
            EXPECT_EQ(image::format_of_content(file), format);
            const image::LoadResult back = image::read_load_file(file, format, offset);
            ASSERT_FALSE(back.fault.has_value()) << int(format) << " " << offset << ": " << back.fault->message;
            EXPECT_EQ(back.image.cells, chip.cells) << int(format) << " " << offset;
            EXPECT_EQ(back.image.given_count(), 2048);
        }
    }
}

// At offsets that are not a multiple of 16, and one that ends at the top of
// the 32-bit space: no Intel-hex data record crosses a 64 KiB boundary (readers
// differ on where such a record's bytes go), and an independent reader (the
// fuzz targets' reference, and srec_cat where installed) finds every cell.
TEST(Writers, AtUnalignedOffsetsEveryRecordReadsBackThroughAnIndependentReader) {
    std::mt19937 random(7);
    image::ChipImage chip;
    for (auto& cell : chip.cells) cell = uint8_t(random());
    const bool have_srec_cat = std::filesystem::exists("/usr/bin/srec_cat");
    const fakes::TempFolder folder;
    for (const FileFormat format : {FileFormat::intel_hex, FileFormat::s_records}) {
        // From 0xFC00 the image crosses 0x10000 at cell 0x400, on a multiple of 16. From 0xFFF8
        // only eight cells fit below 0x10000, so a record of 16 bytes from cell 0 would run across
        // it and has to be split. The last offset ends at 0xFFFFFFFF.
        for (const uint64_t offset : {uint64_t(0xFC00), uint64_t(0xF7F0), uint64_t(0xFFF8), uint64_t(0xFFFFF800)}) {
            const std::string name = std::string(format == FileFormat::intel_hex ? "ihex" : "srec") + " at " +
                                     std::to_string(offset);
            const std::string file = image::write_load_file(chip, format, offset);
            const reference::LoadOutcome back = reference::read_load_file(
                file, format == FileFormat::intel_hex ? reference::Format::intel_hex : reference::Format::s_records,
                offset);
            ASSERT_FALSE(back.fault_line) << name << ": line " << *back.fault_line;
            ASSERT_EQ(back.cells.size(), 2048u) << name;
            for (const auto& [cell, value] : back.cells) ASSERT_EQ(value, chip.cells[cell]) << name << " " << cell;
            if (format == FileFormat::intel_hex) {
                for (const std::string& line : fakes::lines_of(file)) {
                    // In an Intel-hex line the two digits at position 7 are the record type, after
                    // the colon, the count and the address. Only data records, type 00, have bytes
                    // that could cross a boundary.
                    if (line.substr(7, 2) != "00") continue;
                    const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
                    const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
                    // The sum may equal 0x10000, since the last byte is then at 0xFFFF: eight
                    // bytes at 0xFFF8 pass, while sixteen would give 0x10008 and fail.
                    EXPECT_LE(address + count, 0x10000u) << name << ": " << line;
                }
            }
            if (!have_srec_cat) continue;
            const std::string in = (folder.path() / "in").string(), out = (folder.path() / "out.bin").string();
            // The stream is a temporary that is destroyed at the end of this statement, which
            // writes out and closes the file before srec_cat opens it. A named stream still open
            // at that point could leave the file incomplete.
            std::ofstream(in, std::ios::binary) << file;
            char command[512];
            // The negative offset moves the records back to address 0, so that the binary output
            // starts with cell 0 and can be compared with the chip's cells directly.
            std::snprintf(command, sizeof command, "srec_cat %s %s -offset -0x%llX -o %s -binary 2>&1", in.c_str(),
                          format == FileFormat::intel_hex ? "-intel" : "-motorola", (unsigned long long)offset,
                          out.c_str());
            ASSERT_EQ(std::system(command), 0) << name;
            const std::string cells = fakes::read_file(out);
            EXPECT_EQ(cells, std::string(chip.cells.begin(), chip.cells.end())) << name << ": srec_cat";
        }
    }
}

TEST(Writers, SRecordsAreS1Of16BytesWithAHeaderAndAnS9End) {
    image::ChipImage chip;
    for (int i = 0; i < 2048; ++i) chip.cells[size_t(i)] = uint8_t(i);
    const std::string file = image::write_load_file(chip, FileFormat::s_records);
    std::vector<uint8_t> first(16);
    for (int i = 0; i < 16; ++i) first[size_t(i)] = uint8_t(i);
    // The header line is 11 characters with its line end, so the search from 11 finds the end of
    // the first data record, and both lines are compared whole.
    EXPECT_EQ(file.substr(0, file.find('\n', 11) + 1), "S0030000FC\n" + s_record('1', 0, first) + "\n");
    EXPECT_EQ(file.substr(file.size() - 11), "S9030000FC\n");
    // 2048 cells at 16 to a record are 128 data records; the header and the end record make the
    // other two lines. A count record would break this sum.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2 + 128);
    const std::string at_f800 = image::write_load_file(chip, FileFormat::s_records, 0xF800);
    // The byte count 13 is hexadecimal for 19: two address bytes, 16 data bytes and the checksum.
    // The address holds the offset itself, since this is cell 0.
    EXPECT_EQ(at_f800.substr(11, 8), "S113F800");
    const std::string raw = image::write_load_file(chip, FileFormat::raw_binary, 0xF800);
    EXPECT_EQ(raw.size(), 2048u);
    // The offset adds nothing in front of a raw image, so the byte at 0x123 is still cell 0x123,
    // whose value is the low byte of its number.
    EXPECT_EQ(uint8_t(raw[0x123]), 0x23);
}

}  // namespace

namespace {

// The examples of every tool, each format found from its content, give one image.
TEST(Examples, TheThreeFormatsOfOneImageReadTheSame) {
    const std::string raw = fakes::read_file("examples/counter.bin");
    // The loop at the end indexes the first 256 bytes of this string, so a shorter or unread file
    // has to stop the test here. The path is relative, so the test must run from the folder that
    // holds examples.
    ASSERT_EQ(raw.size(), 256u);
    const struct {
        const char* file;
        FileFormat format;
    } examples[] = {
        {"examples/counter.hex", FileFormat::intel_hex},          {"examples/counter-elf.hex", FileFormat::intel_hex},
        {"examples/counter-lf.hex", FileFormat::intel_hex},       {"examples/counter-srec_cat.hex", FileFormat::intel_hex},
        {"examples/counter-intelhex.hex", FileFormat::intel_hex}, {"examples/counter.s19", FileFormat::s_records},
        {"examples/counter.bin", FileFormat::raw_binary},
    };
    for (const auto& e : examples) {
        const std::string content = fakes::read_file(e.file);
        EXPECT_EQ(image::format_of_content(content), e.format) << e.file;
        const image::LoadResult result = image::read_load_file(content, e.format);
        ASSERT_FALSE(result.fault.has_value()) << e.file << ":" << result.fault->line << ": " << result.fault->message;
        // A count of exactly 256 shows that no tool's file gives cells beyond the image, which the
        // comparison of the first 256 cells would not notice.
        EXPECT_EQ(result.image.given_count(), 256) << e.file;
        for (size_t cell = 0; cell < 256; ++cell) ASSERT_EQ(result.image.cells[cell], uint8_t(raw[cell])) << e.file;
    }
}

}  // namespace
