/*
 * Finds where a run's defaults come from and loads the settings texts into the command line. The
 * environment gives the base places, from which the known-image folders are derived. Each settings
 * file is read whole, and a failure travels with its text, so that all of them are applied
 * together at the end.
 */
#include "programs/settings_reading.h"

#include <cerrno>
#include <cstdlib>

#include "app/settings_file.h"
#include "seam/whole_file.h"

namespace {

// A settings file larger than this is not one.
constexpr size_t LARGEST_SETTINGS_FILE = 1u << 20;

app::SettingsText read_text(platform::Files& files, const std::string& path) {
    app::SettingsText file;
    file.path = path;
    int handle = -1;
    const int error = files.open_for_reading(path.c_str(), handle);
    // A missing file is marked as not found and carries no failure text, which keeps it apart from
    // one that exists but cannot be opened.
    if (error == ENOENT) {
        file.found = false;
        return file;
    }
    if (error != 0) {
        file.failure = files.error_text(error);
        return file;
    }
    const int failure = read_to_end(
        [&](char* bytes, uint32_t capacity, uint32_t& count) { return files.read(handle, bytes, capacity, count); },
        [] {}, LARGEST_SETTINGS_FILE, file.text);
    if (failure == EFBIG) {
        file.failure = "larger than 1 MiB, not a settings file";
    } else if (failure != 0) {
        file.failure = files.error_text(failure);
    }
    files.close(handle);
    return file;
}

}  // namespace

SettingsPlaces settings_places_of_environment() {
    SettingsPlaces places;
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; otherwise the fallback would become "/.config" at the root.
    const bool has_home = home != nullptr && home[0] != '\0';
    // The base directory rules: a relative XDG_CONFIG_HOME or XDG_DATA_HOME is to be ignored.
    if (config_home != nullptr && config_home[0] == '/') {
        places.config_home = config_home;
    } else if (has_home) {
        places.config_home = std::string(home) + "/.config";
    }
    if (data_home != nullptr && data_home[0] == '/') {
        places.data_home = data_home;
    } else if (has_home) {
        places.data_home = std::string(home) + "/.local/share";
    }
    const char* state_home = std::getenv("XDG_STATE_HOME");
    if (state_home != nullptr && state_home[0] == '/') {
        // Unlike the two bases above, this place already ends in the program's folder: /s gives
        // /s/earom.
        places.journal_folder = std::string(state_home) + "/earom";
    } else if (has_home) {
        places.journal_folder = std::string(home) + "/.local/state/earom";
    }
    return places;
}

std::vector<std::string> known_folders(const SettingsPlaces& places) {
    std::vector<std::string> folders;
    // An empty base is skipped, since joining it would name /earom/known at the root.
    if (!places.data_home.empty()) folders.push_back(places.data_home + "/earom/known");
    if (!places.system_data.empty()) folders.push_back(places.system_data + "/earom/known");
    return folders;
}

void read_settings(app::CommandLine& line, platform::Files& files, const SettingsPlaces& places) {
    // Set before the early return, so even a usage error carries its journal folder, though no
    // settings file is read for it.
    line.journal_folder = places.journal_folder;
    if (line.action == app::Action::usage_error) return;
    line.settings.known_folders = known_folders(places);
    std::vector<app::SettingsText> texts;
    for (const std::string& path : app::settings_paths(line, places.config_home, places.system_file)) {
        texts.push_back(read_text(files, path));
    }
    app::apply_settings(line, texts);
}
