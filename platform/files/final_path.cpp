/*
 * Follows the last name of a path link by link, resolving its folders anew at each step, so the
 * file itself need not exist.
 */
#include "platform/files/final_path.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string final_path(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::path current = fs::absolute(path, ignored);
    // As many links as the kernel follows (MAXSYMLINKS).
    for (int link = 0; link < 40; ++link) {
        const fs::path name = current.filename();
        if (name.empty() || name == "." || name == "..") return fs::weakly_canonical(current, ignored).string();
        const fs::path folder = fs::weakly_canonical(current.parent_path(), ignored);
        current = folder / name;
        if (!fs::is_symlink(fs::symlink_status(current, ignored))) break;
        const fs::path target = fs::read_symlink(current, ignored);
        if (target.empty()) break;
        // A relative target counts from the folder of the link: /a/l pointing to ../b becomes
        // /a/../b, which the next round resolves to /b.
        current = target.is_absolute() ? target : folder / target;
    }
    return current.string();
}

}  // namespace platform
