// The temporary file under which a file is made before it takes its name
// (a --read target, a new chip image): ".NAME.PID.part" in the folder of
// NAME, so that a run killed half-way leaves nothing under the name itself,
// and a later run can tell whose the leftover was.
#pragma once

#include <string>

namespace platform {

// The temporary path of this process for the file at path.
std::string temporary_path_for(const std::string& path);

// Removes the temporary files of the file at path whose process is gone (a
// run killed before it could remove its own), and one of this process's id,
// which only an earlier process of the same id can have left.
void remove_abandoned_temporaries(const std::string& path);

}  // namespace platform
