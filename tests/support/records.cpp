/*
 * Builds hex record lines and handles scratch files and descriptors for tests. A TempFolder owns
 * its directory from construction to destruction, so paths returned by write() are good only while
 * it lives.
 */
#include "tests/support/records.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fakes {

std::string hex_record(int address, const std::vector<uint8_t>& bytes, int type) {
    std::vector<uint8_t> fields{uint8_t(bytes.size()), uint8_t(address >> 8), uint8_t(address), uint8_t(type)};
    fields.insert(fields.end(), bytes.begin(), bytes.end());
    unsigned sum = 0;
    for (uint8_t b : fields) sum += b;
    // The checksum brings the low byte of the whole sum to zero: 01 00 10 00 FF adds up to 110h,
    // so F0 is appended.
    fields.push_back(uint8_t(-sum));
    std::string text = ":";
    char digits[3];
    for (uint8_t b : fields) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

TempFolder::TempFolder() {
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "earom-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int lowest_free_descriptor() {
    // dup takes the lowest free number, so a descriptor left open below it shows up as a higher
    // result.
    const int descriptor = ::dup(2);
    if (descriptor >= 0) ::close(descriptor);
    return descriptor;
}

}  // namespace fakes
