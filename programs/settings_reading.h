// Reads the settings files that a command line calls for through the files
// backend and takes their defaults into it (app/settings_file.h).
#pragma once

#include <string>
#include <vector>

#include "app/parsed_command_line.h"
#include "seam/backends.h"

// Where the settings files are: the user's folder of settings and the
// system's file; the folders of the images --identify knows; and where the
// programmers' journals are kept.
struct SettingsPlaces {
    std::string config_home;  // $XDG_CONFIG_HOME, else $HOME/.config; empty for none
    std::string system_file = "/etc/earom.conf";
    std::string data_home;    // $XDG_DATA_HOME, else $HOME/.local/share; empty for none
    std::string system_data = "/usr/share";
    std::string journal_folder = {};  // $XDG_STATE_HOME/earom, else $HOME/.local/state/earom; empty for none
};

// The known images' folders: DATA_HOME/earom/known, then SYSTEM_DATA/earom/known.
std::vector<std::string> known_folders(const SettingsPlaces& places);

// From the environment of the process.
SettingsPlaces settings_places_of_environment();

// The settings' defaults taken into line, and the journals' folder.
void read_settings(app::CommandLine& line, platform::Files& files, const SettingsPlaces& places);
