// Files through the POSIX calls: what both executables install.
#pragma once

#include "platform/process/standard_descriptors.h"
#include "seam/backends.h"

namespace platform {

class PosixFiles : public Files {
public:
    PosixFiles() : closed_at_start_(occupy_closed_standard_descriptors()) {}

    int open_for_reading(const char* path, int& handle) override;
    int read(int handle, void* buffer, uint32_t capacity, uint32_t& count) override;
    int write(int handle, const void* bytes, uint32_t count) override;
    void close(int handle) override;
    const char* error_text(int error_number) override;
    int create_replacement(const char* path, REPLACEMENT_FILE& file) override;
    int open_for_appending(const char* path, int& handle) override;
    int flush_to_disk(int handle) override;
    int rename(const char* from, const char* to, bool replace) override;
    int remove(const char* path) override;
    int identify(const char* path, FILE_IDENTITY& identity) override;
    int identify_handle(int handle, FILE_IDENTITY& identity) override;
    int list_folder(const char* path, std::vector<std::string>& names) override;
    int make_folders(const char* path) override;
    int lock(int handle, bool exclusive) override;
    bool is_terminal(int handle) override;
    int terminal_columns(int handle) override;

private:
    // A standard stream the program was started without: /dev/null stands
    // in its place, and reading or writing it fails as it would have.
    bool closed_at_start(int handle) const;

    ClosedStandardDescriptors closed_at_start_;
};

}  // namespace platform
