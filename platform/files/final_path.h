// The file a name ends up at, so that two names of one file can be told from
// two files, even before the file exists (a run's output named twice).
#pragma once

#include <string>

namespace platform {

// The path made absolute, the folders' links, "." and ".." resolved, and a
// symbolic link at its end followed to its target, also to one that does not
// exist yet. A loop of links gives the path as far as it was followed.
std::string final_path(const std::string& path);

}  // namespace platform
