// Restoring and saving the settings.
#include "files/settings.h"

#include "platform/system/directories.h"
#include "platform/system/ini_text.h"
#include "platform/system/paths.h"
#include "platform/system/volumes.h"

#include <filesystem>

namespace kelmorite {
namespace {

// A stored directory as the lists hold one: a full path without ".", ".."
// or repeated separators, and without a trailing "/" except for the root.
// A relative value names no directory of its own and is ignored, like one
// that does not exist.
std::string storedDirectory(const std::string& value)
{
    if (value.empty() || value.front() != '/') return "";
    std::string path = std::filesystem::path(value).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return directoryExists(path) ? path : "";
}

// A directory as a settings value can hold it: a value cannot hold a line
// break, loses the blanks at its ends and is read back at most kMaxIniValue
// bytes long. A directory whose path breaks one of these is stored as the
// nearest directory above it that keeps them, so that the window can always
// close and the next start opens close by, never in another directory of a
// similar name.
std::string storableDirectory(std::string path)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (path.size() > 1 &&
           (path.find_first_of("\r\n") != std::string::npos || blank(path.back()) || path.size() > kMaxIniValue))
        path = directoryOf(path);
    return path;
}

}  // namespace

void restoreSettings(const IniFile& settings, SettingsControls& controls)
{
    controls.setBackgroundOption(settings.readBool(kSettingsSection, kBackgroundKey, controls.backgroundOption()));
    controls.setResizedNameOption(settings.readBool(kSettingsSection, kResizedNameKey, controls.resizedNameOption()));
    const std::string from = storedDirectory(settings.readString(kSettingsSection, kDirectoryFromKey, ""));
    if (!from.empty()) controls.setSourceDirectory(from);
    const std::string to = storedDirectory(settings.readString(kSettingsSection, kDirectoryToKey, ""));
    if (!to.empty()) controls.setTargetDirectory(to);
    controls.setSourceDrive(volumeOf(controls.sourceDirectory()));
    controls.setTargetDrive(volumeOf(controls.targetDirectory()));
}

void saveSettings(std::unique_ptr<IniFile>& settings, const SettingsControls& controls)
{
    settings->writeBool(kSettingsSection, kBackgroundKey, controls.backgroundOption());
    settings->writeBool(kSettingsSection, kResizedNameKey, controls.resizedNameOption());
    settings->writeString(kSettingsSection, kDirectoryFromKey, storableDirectory(controls.sourceDirectory()));
    settings->writeString(kSettingsSection, kDirectoryToKey, storableDirectory(controls.targetDirectory()));
    settings.reset();  // every write is on disk already; nothing is left to flush
}

}  // namespace kelmorite
