// Directory listings, on POSIX calls.
#include "platform/system/directories.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

char foldedChar(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool endsWithBmp(std::string_view name)
{
    if (name.size() < 4) return false;
    const std::string_view end = name.substr(name.size() - 4);
    return end[0] == '.' && foldedChar(end[1]) == 'b' && foldedChar(end[2]) == 'm' && foldedChar(end[3]) == 'p';
}

enum class Kind { File, Directory, Other };

Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode)) return Kind::File;
    if (S_ISDIR(mode)) return Kind::Directory;
    return Kind::Other;
}

Kind kindOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Kind::Other;  // links are followed
    return kindOfMode(info.st_mode);
}

// The kind of a directory entry: from the type readdir gives where it is
// certain; a link (followed) or an entry of unknown type is looked up.
Kind kindOfEntry(int directoryFd, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG: return Kind::File;
    case DT_DIR: return Kind::Directory;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return Kind::Other;
    }
    struct stat info {};
    if (::fstatat(directoryFd, entry.d_name, &info, 0) != 0) return Kind::Other;
    return kindOfMode(info.st_mode);
}

// The non-hidden names in a directory that are of the kind and pass the filter.
template <typename Filter>
std::vector<std::string> namesOfKind(const std::string& directory, Kind kind, Filter wanted)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir) return names;
    const int fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name[0] == '.' || !wanted(name)) continue;
        if (kindOfEntry(fd, *entry) == kind) names.emplace_back(name);
    }
    return names;
}

}  // namespace

bool directoryExists(const std::string& path) { return !path.empty() && kindOf(path) == Kind::Directory; }

bool canEnterDirectory(const std::string& path)
{
    // A directory whose permission bits let no one enter it is closed also to
    // root, as a read-only file is never written.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 0111) == 0)
        return false;
    if (::access(path.c_str(), R_OK | X_OK) != 0) return false;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    ::closedir(dir);
    return true;
}

std::vector<std::string> listBitmapFiles(const std::string& directory)
{
    auto names = namesOfKind(directory, Kind::File, endsWithBmp);
    // Each name's folded key is made once, not at every comparison, and all
    // keys share one buffer; names equal but for case keep byte order.
    std::string keys;
    struct Keyed {
        std::size_t offset, length, name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        keyed.push_back({keys.size(), names[i].size(), i});
        for (const char c : names[i]) keys += foldedChar(c);
    }
    const auto keyOf = [&keys](const Keyed& k) { return std::string_view(keys).substr(k.offset, k.length); };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int order = keyOf(a).compare(keyOf(b));
        return order != 0 ? order < 0 : names[a.name] < names[b.name];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const auto& k : keyed) sorted.push_back(std::move(names[k.name]));
    return sorted;
}

std::vector<std::string> listSubdirectories(const std::string& directory)
{
    auto names = namesOfKind(directory, Kind::Directory, [](std::string_view) { return true; });
    std::sort(names.begin(), names.end());
    return names;
}

SystemResult makeDirectories(const std::string& path, unsigned mode)
{
    if (path.empty()) return systemFailure(ENOENT);
    if (directoryExists(path)) return {};
    if (const auto slash = path.find_last_of('/'); slash != std::string::npos && slash > 0)
        if (const SystemResult above = makeDirectories(path.substr(0, slash), mode); !above.ok()) return above;
    const SystemResult made = systemCall(::mkdir(path.c_str(), mode_t(mode)) == 0);
    // Made meanwhile by another program: as good.
    if (made.error == EEXIST && directoryExists(path)) return {};
    return made;
}

}  // namespace kelmorite
