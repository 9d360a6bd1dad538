// A run cut at one seam call, for the crash tests. Every printer-port access
// and every file call (the standard streams' included) is counted; the k-th
// one either fails (a file call returns its error, a port access throws as a
// port that went away does) or ends the run there, as kill -9 does: that call
// and every later one reach nothing, and the program runs on to its end
// against a world that no longer answers (a port that reads FFh, files that
// fail), so that nothing it does after the cut is seen. A power cut ends it
// the same way and also takes back what was written to a file since it was
// last flushed to disk.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "seam/backends.h"

namespace fakes {

class SeamCut {
public:
    enum class Kind { fails, ends, power_cut };

    SeamCut(platform::PrinterPort& port, platform::Files& files) : port_(*this, port), files_(*this, files) {}

    // The call cut, counted from 1; 0 cuts none (to count a whole run's calls).
    uint64_t cut_at = 0;
    Kind kind = Kind::fails;
    // The calls made so far, the cut one included.
    uint64_t calls() const { return calls_; }
    // Whether the run reached the cut.
    bool reached() const { return cut_at != 0 && calls_ >= cut_at; }

    // The backends with the port and the files passed through the cut.
    platform::Backends wrap(platform::Backends backends) {
        backends.port = &port_;
        backends.files = &files_;
        return backends;
    }

private:
    enum class Fate { passes, fails, nothing };
    // Counts the call and says what becomes of it.
    Fate next() {
        if (kind != Kind::fails && reached()) return Fate::nothing;
        ++calls_;
        if (cut_at == 0 || calls_ != cut_at) return Fate::passes;
        if (kind == Kind::fails) return Fate::fails;
        if (kind == Kind::power_cut) lose_what_was_not_flushed();
        return Fate::nothing;
    }

    // Each file written through the cut, by path: how much of it is on the disk.
    std::map<std::string, std::uintmax_t> flushed_;
    std::map<int, std::string> paths_;  // of the handles open for writing

    void lose_what_was_not_flushed() {
        for (const auto& [path, size] : flushed_) {
            std::error_code gone;
            if (std::filesystem::file_size(path, gone) > size && !gone) std::filesystem::resize_file(path, size, gone);
        }
    }
    static std::uintmax_t size_of(const std::string& path) {
        std::error_code gone;
        const std::uintmax_t size = std::filesystem::file_size(path, gone);
        return gone ? 0 : size;
    }

    class Port final : public platform::PrinterPort {
    public:
        Port(SeamCut& cut, platform::PrinterPort& inner) : cut_(cut), inner_(inner) {}
        void write(uint16_t io_address, uint8_t value) override {
            if (passes()) inner_.write(io_address, value);
        }
        uint8_t read(uint16_t io_address) override { return passes() ? inner_.read(io_address) : 0xFF; }

    private:
        bool passes() {
            const Fate fate = cut_.next();
            if (fate == Fate::fails) throw platform::PlatformUnavailable{"the port went away (cut)"};
            return fate == Fate::passes;
        }
        SeamCut& cut_;
        platform::PrinterPort& inner_;
    };

    class Files final : public platform::Files {
    public:
        Files(SeamCut& cut, platform::Files& inner) : cut_(cut), inner_(inner) {}
        int open_for_reading(const char* path, int& handle) override {
            return call([&] { return inner_.open_for_reading(path, handle); });
        }
        int read(int handle, void* buffer, uint32_t capacity, uint32_t& count) override {
            count = 0;
            return call([&] { return inner_.read(handle, buffer, capacity, count); });
        }
        int write(int handle, const void* bytes, uint32_t count) override {
            return call([&] { return inner_.write(handle, bytes, count); }, ENOSPC);
        }
        // A handle is let go whatever happens: the kernel closes a dead process's files.
        void close(int handle) override {
            cut_.next();
            cut_.paths_.erase(handle);
            inner_.close(handle);
        }
        const char* error_text(int error_number) override { return inner_.error_text(error_number); }
        int create_replacement(const char* path, REPLACEMENT_FILE& file) override {
            return call([&] {
                const int error = inner_.create_replacement(path, file);
                if (error == 0) {
                    cut_.paths_[file.handle] = file.temporary;
                    cut_.flushed_[file.temporary] = 0;
                }
                return error;
            });
        }
        int open_for_appending(const char* path, int& handle) override {
            return call([&] {
                // What the file held before the run is on the disk.
                const std::uintmax_t size = size_of(path);
                const int error = inner_.open_for_appending(path, handle);
                if (error == 0) {
                    cut_.paths_[handle] = path;
                    if (cut_.flushed_.count(path) == 0) cut_.flushed_[path] = size;
                }
                return error;
            });
        }
        int flush_to_disk(int handle) override {
            return call([&] {
                const int error = inner_.flush_to_disk(handle);
                const auto path = cut_.paths_.find(handle);
                if (error == 0 && path != cut_.paths_.end()) cut_.flushed_[path->second] = size_of(path->second);
                return error;
            });
        }
        // A rename flushes its folder: the file is on the disk under its new name.
        int rename(const char* from, const char* to, bool replace) override {
            return call([&] {
                const int error = inner_.rename(from, to, replace);
                const auto moved = cut_.flushed_.find(from);
                if (error == 0 && moved != cut_.flushed_.end()) {
                    cut_.flushed_[to] = moved->second;
                    cut_.flushed_.erase(moved);
                }
                return error;
            });
        }
        int remove(const char* path) override { return call([&] { return inner_.remove(path); }); }
        int identify(const char* path, FILE_IDENTITY& identity) override {
            return call([&] { return inner_.identify(path, identity); });
        }
        int identify_handle(int handle, FILE_IDENTITY& identity) override {
            return call([&] { return inner_.identify_handle(handle, identity); });
        }
        int make_folders(const char* path) override { return call([&] { return inner_.make_folders(path); }); }
        int lock(int handle, bool exclusive) override { return call([&] { return inner_.lock(handle, exclusive); }); }
        int list_folder(const char* path, std::vector<std::string>& names) override {
            return call([&] { return inner_.list_folder(path, names); });
        }
        bool is_terminal(int handle) override {
            return call([&] { return inner_.is_terminal(handle) ? 0 : 1; }) == 0;
        }
        int terminal_columns(int handle) override { return inner_.terminal_columns(handle); }

    private:
        template <typename Call>
        int call(Call&& inner_call, int error = EIO) {
            return cut_.next() == Fate::passes ? inner_call() : error;
        }
        SeamCut& cut_;
        platform::Files& inner_;
    };

    uint64_t calls_ = 0;
    Port port_;
    Files files_;
};

}  // namespace fakes
