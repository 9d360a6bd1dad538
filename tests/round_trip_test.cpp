// Random images written as record files by the test's own writer, burned from
// the command line and verified from the menu: the chip must hold the image
// where it has bytes and FFh elsewhere, and the verify must find no mismatch.
// Every case comes from one seed, printed when it fails; EAROM_ROUND_TRIP_SEED
// repeats a failing case alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/program_rig.h"
#include "tests/support/records.h"

using fakes::ProgramRig;

namespace {

constexpr int CELLS = 2048;
constexpr int ITERATIONS = 64;
// A chip that is ready soon after each write: the ready line is polled less.
constexpr uint32_t FAST_WRITE_TIME_US = 100;
constexpr uint32_t FIRST_SEED = 20240601;

using Image = std::map<int, uint8_t>;  // address -> byte; absent: not in the file

// Runs of 1 to 120 random bytes at random addresses, with gaps between them.
Image random_image(std::mt19937& random) {
    Image image;
    const int runs = std::uniform_int_distribution<int>(0, 8)(random);
    for (int run = 0; run < runs; ++run) {
        const int length = std::uniform_int_distribution<int>(1, 120)(random);
        const int start = std::uniform_int_distribution<int>(0, CELLS - length)(random);
        for (int address = start; address < start + length; ++address) image[address] = uint8_t(random());
    }
    return image;
}

// The image as record lines of 1 to 24 bytes, each within one run of
// consecutive addresses, in random order.
std::vector<std::string> records_of(const Image& image, std::mt19937& random) {
    std::vector<std::string> records;
    auto at = image.begin();
    while (at != image.end()) {
        const int start = at->first;
        const int most = std::uniform_int_distribution<int>(1, 24)(random);
        std::vector<uint8_t> bytes;
        while (at != image.end() && at->first == start + int(bytes.size()) && int(bytes.size()) < most) {
            bytes.push_back(at->second);
            ++at;
        }
        records.push_back(fakes::hex_record(start, bytes));
    }
    std::shuffle(records.begin(), records.end(), random);
    return records;
}

struct RecordFile {
    std::string bytes;
    std::string description;
};

RecordFile file_of(const Image& image, std::mt19937& random) {
    const std::vector<std::string> records = records_of(image, random);
    const bool crlf = random() % 2 == 0;
    const bool end_record = random() % 2 == 0;
    const std::string line_end = crlf ? "\r\n" : "\n";
    RecordFile file;
    for (const std::string& record : records) file.bytes += record + line_end;
    if (end_record) file.bytes += fakes::end_record() + line_end;
    file.description = std::to_string(image.size()) + " bytes in " + std::to_string(records.size()) + " records, " +
                       (crlf ? "CR LF" : "LF") + (end_record ? ", end record" : ", no end record");
    return file;
}

// Empty when the round trip holds; otherwise what went wrong.
std::string round_trip(uint32_t seed) {
    std::mt19937 random(seed);
    const Image image = random_image(random);
    const RecordFile file = file_of(image, random);
    fakes::TempFolder folder;
    const std::string path = folder.write("image.hex", file.bytes);

    ProgramRig rig;
    rig.programmer.set_write_time_us(FAST_WRITE_TIME_US);
    if (const int status = rig.run({path}); status != 0) return "the burn ended with " + std::to_string(status);
    for (int address = 0; address < CELLS; ++address) {
        const auto byte = image.find(address);
        const int expected = byte == image.end() ? 0xFF : byte->second;
        if (rig.programmer.cell(address) != expected) {
            return "cell " + std::to_string(address) + " holds " + std::to_string(rig.programmer.cell(address)) +
                   ", not " + std::to_string(expected) + " (" + file.description + ")";
        }
    }
    const int pulses = rig.programmer.write_pulses();
    rig.clear_records();
    rig.keyboard.line("B").line(path).line("").line("Q");
    if (const int status = rig.run(); status != 0) return "the verify ended with " + std::to_string(status);
    const std::string& shown = rig.keyboard.transcript;
    if (shown.find("MISMATCH") != std::string::npos) return "the verify found a mismatch (" + file.description + ")";
    if (shown.find("  N O    E R R O R S    O N    C O M P A R E .") == std::string::npos) {
        return "the verify showed no no-errors summary (" + file.description + ")";
    }
    if (rig.programmer.write_pulses() != pulses) return "the verify pulsed a write";
    if (!rig.programmer.violations().empty()) return "protocol violation: " + rig.programmer.violations()[0].rule;
    if (fakes::read_file(path) != file.bytes) return "the record file changed";
    return "";
}

TEST(RoundTrip, RandomImagesBurnAndVerifyExactly) {
    std::vector<uint32_t> seeds;
    if (const char* one = std::getenv("EAROM_ROUND_TRIP_SEED")) {
        seeds.push_back(uint32_t(std::strtoul(one, nullptr, 10)));
    } else {
        for (uint32_t i = 0; i < ITERATIONS; ++i) seeds.push_back(FIRST_SEED + i);
    }
    for (const uint32_t seed : seeds) {
        const std::string failure = round_trip(seed);
        ASSERT_EQ(failure, "") << "seed " << seed << " (repeat with EAROM_ROUND_TRIP_SEED=" << seed << ")";
    }
}

}  // namespace
