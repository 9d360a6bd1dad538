// Files for tests: the real files underneath, with read results that a test
// scripts (an error number, a short read, an interruption), a record of
// which handles are open, and the standard streams kept in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "platform/files/posix_files.h"

namespace fakes {

class FakedFiles final : public platform::Files {
public:
    // What the next reads of a file (not the standard streams) do, in order;
    // once the script runs out, reads reach the real file again.
    struct ScriptedRead {
        int error;           // returned as the read's error number, nothing read
        uint32_t at_most;    // with error 0: the read takes at most this many bytes
    };
    std::deque<ScriptedRead> read_script;
    // An error number that every open fails with, 0 for none.
    int open_error = 0;

    int open_for_reading(const char* path, int& handle) override {
        if (open_error != 0) return open_error;
        const int error = real_.open_for_reading(path, handle);
        if (error == 0) open_handles.insert(handle);
        return error;
    }
    int read(int handle, void* buffer, uint32_t capacity, uint32_t& count) override {
        if (handle == STANDARD_INPUT_HANDLE) {
            count = static_cast<uint32_t>(std::min<size_t>(capacity, standard_input.size() - standard_input_taken));
            standard_input.copy(static_cast<char*>(buffer), count, standard_input_taken);
            standard_input_taken += count;
            return 0;
        }
        if (handle > STANDARD_ERROR_HANDLE && !read_script.empty()) {
            const ScriptedRead next = read_script.front();
            read_script.pop_front();
            if (next.error != 0) {
                count = 0;
                return next.error;
            }
            if (next.at_most < capacity) capacity = next.at_most;
        }
        return real_.read(handle, buffer, capacity, count);
    }
    int write(int handle, const void* bytes, uint32_t count) override {
        const std::string text(static_cast<const char*>(bytes), count);
        if (handle == STANDARD_OUTPUT_HANDLE) {
            if (standard_output_error != 0) return standard_output_error;
            standard_output += text;
            return 0;
        }
        if (handle == STANDARD_ERROR_HANDLE) {
            standard_error += text;
            return 0;
        }
        return real_.write(handle, bytes, count);
    }
    void close(int handle) override {
        open_handles.erase(handle);
        real_.close(handle);
    }
    const char* error_text(int error_number) override { return real_.error_text(error_number); }

    std::set<int> open_handles;

    // The standard streams stay in memory: what the program wrote to standard
    // output and error, and what it reads from standard input.
    std::string standard_output;
    std::string standard_error;
    std::string standard_input;
    size_t standard_input_taken = 0;
    // An error number that every write to standard output fails with, 0 for none.
    int standard_output_error = 0;

private:
    platform::PosixFiles real_;
};

}  // namespace fakes
