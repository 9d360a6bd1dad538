/*
 * Names a process's temporary file after its target and process id, and later finds such files
 * again by taking the name apart. The two functions must agree on the pattern, or leftovers are no
 * longer recognised.
 */
#include "platform/files/temporary_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr const char* SUFFIX = ".part";

struct FolderAndName {
    std::string folder;  // "." for a bare name
    std::string name;
};

FolderAndName split(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::string temporary_path_for(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "d/rom.bin" process 1234 gets "d/.rom.bin.1234.part", in the same folder, so a rename to
    // the target stays within it.
    return folder + "." + name + "." + std::to_string(::getpid()) + SUFFIX;
}

void remove_abandoned_temporaries(const std::string& path) {
    const FolderAndName where = split(path);
    DIR* listing = ::opendir(where.folder.c_str());
    if (listing == nullptr) return;
    const std::string prefix = "." + where.name + ".";
    const std::string suffix = SUFFIX;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entry_name = entry->d_name;
        // "<=" asks for at least one character between prefix and suffix, so digits[0] below
        // exists.
        if (entry_name.size() <= prefix.size() + suffix.size() || entry_name.compare(0, prefix.size(), prefix) != 0 ||
            entry_name.compare(entry_name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits = entry_name.substr(prefix.size(), entry_name.size() - prefix.size() - suffix.size());
        // Nine digits fit a 32-bit pid_t. A leading 0 is refused, as kill() takes process 0 for
        // the caller's own group.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') continue;
        const long process = std::stol(digits);
        // Signal 0 only asks whether the process exists. Any error but ESRCH, such as EPERM for
        // another user's process, keeps the file.
        if (process == ::getpid() || (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)) {
            ::unlinkat(::dirfd(listing), entry_name.c_str(), 0);
        }
    }
    ::closedir(listing);
}

}  // namespace platform
