// Reads the settings files that a command line calls for through the files
// backend and takes their defaults into it (app/settings_file.h).
#pragma once

#include <string>

#include "app/parsed_command_line.h"
#include "seam/backends.h"

// Where the settings files are: the user's folder of settings and the
// system's file; and where the programmers' journals are kept.
struct SettingsPlaces {
    std::string config_home;  // $XDG_CONFIG_HOME, else $HOME/.config; empty for none
    std::string system_file = "/etc/earom.conf";
    std::string journal_folder = {};  // $XDG_STATE_HOME/earom, else $HOME/.local/state/earom; empty for none
};

// From the environment of the process.
SettingsPlaces settings_places_of_environment();

// The settings' defaults taken into line, and the journals' folder.
void read_settings(app::CommandLine& line, platform::Files& files, const SettingsPlaces& places);
