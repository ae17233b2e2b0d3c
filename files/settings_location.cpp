// The settings file's place: beside a portable program, per user otherwise.
#include "files/settings_location.h"

#include "platform/system/file_system.h"
#include "platform/system/paths.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

// The same name is used beside the executable and in the per-user directory.
constexpr char kFileName[] = "Kelmor.ini";

// The user may create files in the directory; no write bits at all means
// read-only, also for root.
bool userMayWrite(const std::string& directory)
{
    struct stat info {};
    // The mode bits catch a directory without write bits, which access alone would pass for root.
    // access then checks write and search rights for this user.
    return ::stat(directory.c_str(), &info) == 0 && (info.st_mode & 0222) != 0 &&
           ::access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string configurationDirectory(const SettingsLocationInputs& inputs)
{
    // An empty or relative $XDG_CONFIG_HOME is ignored.
    if (inputs.configHome != nullptr && inputs.configHome[0] == '/') return inputs.configHome;
    std::string home = homeDirectory(inputs.home);
    // One trailing slash is removed, except when home is the root itself.
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    return joinPath(home, ".config");
}

}  // namespace

SettingsLocation settingsLocation(const SettingsLocationInputs& inputs)
{
    const std::string beside = joinPath(directoryOf(inputs.executablePath), kFileName);
    if (!inputs.executablePath.empty()) {
        // An existing file beside the executable wins even for the packaged build.
        if (fileExists(beside)) return {beside, false};
        if (!inputs.packaged && userMayWrite(directoryOf(inputs.executablePath))) return {beside, false};
    }
    std::string directory = configurationDirectory(inputs);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return {joinPath(joinPath(directory, "kelmorite"), kFileName), true};
}

SettingsLocation settingsLocation()
{
    SettingsLocationInputs inputs;
    char path[PATH_MAX];
    // readlink writes no terminating zero, so its count n is the length. A failure or zero leaves
    // executablePath empty, which leads to the per-user place.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) inputs.executablePath.assign(path, std::size_t(n));
    inputs.configHome = std::getenv("XDG_CONFIG_HOME");
    inputs.home = std::getenv("HOME");
#ifdef KELMORITE_PACKAGED
    // Set only when built with KELMORITE_PACKAGED; otherwise the default of false stands.
    inputs.packaged = true;
#endif
    return settingsLocation(inputs);
}

}  // namespace kelmorite
