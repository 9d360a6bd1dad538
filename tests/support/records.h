// Record lines and record files for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fakes {

// One Intel-hex record with the right checksum, upper-case digits.
std::string hex_record(int address, const std::vector<uint8_t>& bytes, int type = 0);
inline std::string end_record() { return ":00000001FF"; }

// A folder of its own under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes the bytes as a file of this name; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The file's whole contents; empty when it cannot be read.
std::string read_file(const std::string& path);

// The descriptor the next open would get: a run that leaves a file open moves it.
int lowest_free_descriptor();

}  // namespace fakes
