// The files of a run, described once from its command line and its settings
// before anything is opened: every file the run reads or writes, with its
// role, the path it ends up at (its links followed, also to a file not made
// yet) and the file that is there now (its device and inode). Two roles that
// name one file are a usage error before anything is created, opened or
// locked: a log appended to the chip image, a trace that empties the load
// file, a backup written over the chip image, one image as two chips.
//
// A role is added as one row of app/run_files.cpp.
#pragma once

#include <string>
#include <vector>

#include "app/parsed_command_line.h"
#include "seam/seam_types.h"
#include "seam/shown_text.h"

namespace app {

// In the order the messages name them: a later role names an earlier one's
// file. The journal of each programmer (batch/journal_file.h) is named by no
// option: it comes first, to be named.
enum class FileRole : uint8_t { journal, settings_file, load_file, chip_image, read_target, manifest, trace, log };

struct RunFile {
    FileRole role;
    std::string name;      // as given; "-" for a standard stream
    int stream = -1;       // the standard stream that "-" stands for; -1 for a path
    ShownText place;       // "FILE:LINE" of the settings line that gave it; empty from the command line
    FILE_IDENTITY identity;
};

struct RunFiles {
    std::vector<RunFile> files;  // by role, then in the order given
};

// Every file of the run, each resolved through the seam (FILE_IDENTIFY).
RunFiles run_files_of(const CommandLine& line);

// The usage error of the first two files of the run that are one file
// ("--log names the chip image c.img", "u.conf:3: log names the load file
// a.hex", "--chip names c.img twice"); empty when each file has a role of
// its own. Roles that only read (a settings file, the load file) may share
// one; a terminal or /dev/null may be named by any number of roles.
struct SharedFile {
    ShownText fault;
    bool in_settings_file = false;  // the fault names a settings line: it stands without the program's name
};
SharedFile shared_file(const RunFiles& files);

// The run's files described and checked: a file shared by two roles makes
// the line a usage error. A line that is one already, or asks for help or
// the version, is left as it is.
void refuse_shared_files(CommandLine& line);

}  // namespace app
