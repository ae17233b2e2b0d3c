// Where the settings file lives.
#pragma once

#include <string>

namespace kelmorite {

struct SettingsLocation {
    std::string path;      // the settings file's full path
    bool perUser = false;  // in the user's configuration directory, made on the first write
};

// What decides the place: the running program and its environment.
struct SettingsLocationInputs {
    std::string executablePath;        // the program's full path
    const char* configHome = nullptr;  // $XDG_CONFIG_HOME, or null when unset
    const char* home = nullptr;        // $HOME, or null when unset
    bool packaged = false;             // built as the distribution's package
};

// Kelmor.ini beside the executable when one is already there (an
// administrator may ship one), or when the program is a portable copy: not
// the packaged program and run from a directory the user may write (a build
// tree, a copy in the user's own folder). Otherwise Kelmor.ini in the
// directory "kelmorite" of the user's configuration directory:
// $XDG_CONFIG_HOME, or ~/.config when that is unset, empty or not an
// absolute path. A directory whose permission bits grant no write access
// counts as read-only, also for root.
SettingsLocation settingsLocation(const SettingsLocationInputs& inputs);

// The place for this process: its executable (through /proc/self/exe), its
// environment, and whether it was built as the package.
SettingsLocation settingsLocation();

}  // namespace kelmorite
