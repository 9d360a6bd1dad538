// Defaults for options from settings files ("port = /dev/parport1"): the
// user's, then the system's, or the one that --config names. A line is
// "name = value" or "name" (for an option without argument); a '#' at the
// start of a line or after a blank starts a comment; a value may stand in
// double quotes, which keep '#' and blanks (\" and \\ inside them are " and
// \); blank lines and a UTF-8 byte-order mark are passed over. The command line wins over every
// file, a file named earlier over one named later; a default that does not
// apply to the run (a format for the menu, a port for earom-sim) is passed
// over, but every line is checked, so a bad file is found on any run.
#pragma once

#include <string>
#include <vector>

#include "app/parsed_command_line.h"

namespace app {

// A settings file as the program's wiring read it.
struct SettingsText {
    std::string path;
    bool found = true;     // false: the file does not exist
    std::string failure;   // why it could not be read ("Permission denied"); empty when read
    std::string text;
};

// The settings files for this command line, most important first: --config's
// file alone, none with --no-config, otherwise the user's (under
// config_home, when there is one) and the system's.
std::vector<std::string> settings_paths(const CommandLine& line, const std::string& config_home,
                                        const std::string& system_file);

// Takes the defaults of the files (in the order of settings_paths) into the
// line; a bad line or a file that cannot be read makes the line a usage
// error ("FILE:LINE: unknown setting 'x'"). A file that does not exist is
// passed over, unless --config named it.
void apply_settings(CommandLine& line, const std::vector<SettingsText>& files);

}  // namespace app
