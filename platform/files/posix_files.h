// Files through the POSIX calls: what both executables install.
#pragma once

#include "seam/backends.h"

namespace platform {

class PosixFiles : public Files {
public:
    int open_for_reading(const char* path, int& handle) override;
    int read(int handle, void* buffer, uint32_t capacity, uint32_t& count) override;
    int write(int handle, const void* bytes, uint32_t count) override;
    void close(int handle) override;
    const char* error_text(int error_number) override;
    int create_new(const char* path, int& handle) override;
    int flush_to_disk(int handle) override;
    int rename(const char* from, const char* to, bool replace) override;
    int remove(const char* path) override;
    int path_kind(const char* path, PATH_KIND& kind) override;
    bool is_terminal(int handle) override;
};

}  // namespace platform
