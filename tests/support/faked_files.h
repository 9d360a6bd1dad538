// Files for tests: the real files underneath, with read results that a test
// scripts (an error number, a short read, an interruption), a record of
// which handles are open, and the standard streams kept in memory.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/files/posix_files.h"
#include "seam/backends.h"

namespace fakes {

class FakedFiles final : public platform::Files {
public:
    // What the next reads of a file (not the standard streams) do, in order;
    // once the script runs out, reads reach the real file again.
    struct ScriptedRead {
        int error;           // returned as the read's error number, nothing read
        uint32_t at_most;    // with error 0: the read takes at most this many bytes
        int break_status = 0;  // when not 0: the break key (or a signal) arrives during this read
    };
    std::deque<ScriptedRead> read_script;
    // An error number that every open fails with, 0 for none.
    int open_error = 0;

    int open_for_reading(const char* path, int& handle) override {
        if (before_open) before_open(path);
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
            if (next.break_status != 0) platform::note_break(next.break_status);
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
        if (write_error != 0) return write_error;
        if (write_room >= 0 && count > static_cast<uint64_t>(write_room)) {
            // A full disk: what fits is written, then the write fails.
            const auto fits = static_cast<uint32_t>(write_room);
            write_room = 0;
            if (fits > 0) real_.write(handle, bytes, fits);
            return ENOSPC;
        }
        if (write_room >= 0) write_room -= count;
        const int error = real_.write(handle, bytes, count);
        if (after_write) after_write();
        return error;
    }
    void close(int handle) override {
        open_handles.erase(handle);
        closed.push_back(handle);
        if (handle > STANDARD_ERROR_HANDLE) real_.close(handle);  // the test's own streams stay open
    }
    const char* error_text(int error_number) override { return real_.error_text(error_number); }
    int create_replacement(const char* path, REPLACEMENT_FILE& file) override {
        if (create_error != 0) return create_error;
        const int error = real_.create_replacement(path, file);
        if (error == 0) {
            open_handles.insert(file.handle);
            created.push_back(file.temporary);
        }
        return error;
    }
    int open_for_appending(const char* path, int& handle) override {
        if (open_error != 0) return open_error;
        const int error = real_.open_for_appending(path, handle);
        if (error == 0) open_handles.insert(handle);
        return error;
    }
    int flush_to_disk(int handle) override {
        ++flushes;
        const int error = flush_error != 0 ? flush_error : real_.flush_to_disk(handle);
        if (after_flush) after_flush();
        return error;
    }
    int rename(const char* from, const char* to, bool replace) override {
        return rename_error != 0 ? rename_error : real_.rename(from, to, replace);
    }
    int remove(const char* path) override {
        removed.push_back(path);
        return real_.remove(path);
    }
    int identify(const char* path, FILE_IDENTITY& identity) override { return real_.identify(path, identity); }
    // The standard streams are in memory: no file of any name.
    int identify_handle(int handle, FILE_IDENTITY& identity) override {
        if (handle > STANDARD_ERROR_HANDLE) return real_.identify_handle(handle, identity);
        identity = FILE_IDENTITY{};
        identity.kind = FILE_KIND::OTHER;
        return 0;
    }
    int make_folders(const char* path) override {
        return make_folders_error != 0 ? make_folders_error : real_.make_folders(path);
    }
    int lock(int handle, bool exclusive) override {
        if (before_lock) before_lock(exclusive);
        return lock_error != 0 ? lock_error : real_.lock(handle, exclusive);
    }
    int list_folder(const char* path, std::vector<std::string>& names) override {
        return real_.list_folder(path, names);
    }
    bool is_terminal(int handle) override {
        return (handle == STANDARD_ERROR_HANDLE && standard_error_is_terminal) ||
               (handle == STANDARD_OUTPUT_HANDLE && standard_output_is_terminal);
    }
    int terminal_columns(int handle) override {
        return handle == STANDARD_ERROR_HANDLE && standard_error_is_terminal ? standard_error_columns : 0;
    }

    std::set<int> open_handles;
    // Every handle closed, in order.
    std::vector<int> closed;

    // The standard streams stay in memory: what the program wrote to standard
    // output and error, and what it reads from standard input.
    std::string standard_output;
    std::string standard_error;
    std::string standard_input;
    size_t standard_input_taken = 0;
    // An error number that every write to standard output fails with, 0 for none.
    int standard_output_error = 0;
    bool standard_error_is_terminal = false;
    int standard_error_columns = 0;  // its window's width; 0: not known
    bool standard_output_is_terminal = false;

    // Errors that every creation, flush to disk, rename fails with (0: none),
    // and what was created, flushed and removed.
    int create_error = 0;
    int flush_error = 0;
    int rename_error = 0;
    int make_folders_error = 0;
    int lock_error = 0;
    // A write to a file (not a standard stream) fails with this error.
    int write_error = 0;
    // The bytes that writes to files (not the standard streams) may still
    // take before the disk is full; -1 for no end.
    int64_t write_room = -1;
    std::vector<std::string> created;
    std::vector<std::string> removed;
    int flushes = 0;
    // Called after each flush to disk (a test lets a signal arrive there),
    // and after each write to a file that is not a standard stream.
    std::function<void()> after_flush;
    std::function<void()> after_write;
    // Called before each opening for reading (a test notes who opens what).
    std::function<void(const char* path)> before_open;
    // Called before each lock (a test lets another run replace the file there).
    std::function<void(bool exclusive)> before_lock;

private:
    platform::PosixFiles real_;
};

}  // namespace fakes
