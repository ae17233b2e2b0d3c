// Directory listings and volumes, on POSIX calls.
#include "platform/system/directories.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// A mounts table escapes blanks and other bytes as \ooo; a backslash not
// followed by three octal digits stands for itself.
std::string unescapeMountPath(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            out += char(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// True when the path is the directory or lies below it.
bool isWithin(const std::string& path, const std::string& directory)
{
    if (directory == "/") return !path.empty() && path[0] == '/';
    return path == directory || (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
                                 path[directory.size()] == '/');
}

bool isOneOf(const std::string& text, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == name; });
}

// Kernel interfaces and other file systems that hold no files of a user's.
bool isPseudoFileSystem(const std::string& type)
{
    return isOneOf(type, {"proc",       "sysfs",       "cgroup", "cgroup2",  "devpts",     "devtmpfs",  "debugfs",
                          "securityfs", "tracefs",     "pstore", "bpf",      "mqueue",     "hugetlbfs", "configfs",
                          "fusectl",    "binfmt_misc", "autofs", "efivarfs", "rpc_pipefs", "nsfs",      "selinuxfs",
                          "smackfs",    "nfsd",        "usbfs",  "xenfs",    "rootfs"});
}

bool isNetworkFileSystem(const std::string& type)
{
    const std::initializer_list<const char*> network = {"nfs", "nfs4", "cifs",      "smb3",   "smbfs", "ncpfs",
                                                        "afs", "ceph", "glusterfs", "lustre", "davfs"};
    if (isOneOf(type, network)) return true;
    if (type.rfind("fuse.", 0) != 0) return false;
    const std::string name = type.substr(5);
    return isOneOf(name, network) || isOneOf(name, {"sshfs", "rclone", "s3fs", "ceph-fuse"});
}

// Where the system keeps its own mounts; removable media under /run/media
// are the user's.
bool isInSystemTree(const std::string& mountPoint)
{
    if (isWithin(mountPoint, "/run/media")) return false;
    return isWithin(mountPoint, "/proc") || isWithin(mountPoint, "/sys") || isWithin(mountPoint, "/dev") ||
           isWithin(mountPoint, "/run") || isWithin(mountPoint, "/snap");
}

bool isUserPlace(const std::string& mountPoint, const std::string& home)
{
    return mountPoint == "/tmp" || mountPoint == "/var/tmp" || isWithin(mountPoint, "/media") ||
           isWithin(mountPoint, "/mnt") || isWithin(mountPoint, "/run/media") ||
           (home.size() > 1 && isWithin(mountPoint, home));
}

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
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

std::vector<std::string> pathFromRoot(const std::string& directory)
{
    std::vector<std::string> path{"/"};
    std::string walked;
    std::stringstream parts(directory);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty()) continue;
        walked += "/" + part;
        path.push_back(walked);
    }
    return path;
}

bool makeDirectories(const std::string& path, unsigned mode)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (directoryExists(path)) return true;
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash), mode)) return false;
    return ::mkdir(path.c_str(), mode_t(mode)) == 0 || (errno == EEXIST && directoryExists(path));
}

std::string currentDirectory()
{
    std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

std::vector<std::string> browsableVolumes(const std::string& mountsText, const std::string& home)
{
    struct Mount {
        std::string source, point, type;
    };
    std::vector<Mount> mounts;
    std::istringstream lines(mountsText);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Mount m;
        if (!(fields >> m.source >> m.point >> m.type)) continue;
        m.source = unescapeMountPath(m.source);
        m.point = unescapeMountPath(m.point);
        if (m.point.empty() || m.point[0] != '/' || isPseudoFileSystem(m.type)) continue;
        mounts.push_back(std::move(m));
    }

    // The home directory's volume is listed wherever it is.
    std::string homeVolume;
    if (!home.empty() && home[0] == '/')
        for (const auto& m : mounts)
            if (isWithin(home, m.point) && m.point.size() > homeVolume.size()) homeVolume = m.point;

    std::vector<std::string> volumes{"/"};
    for (const auto& m : mounts) {
        const bool listed = m.point == homeVolume ||
                            (!isInSystemTree(m.point) && (m.source.rfind("/dev/", 0) == 0 ||
                                                          isNetworkFileSystem(m.type) || isUserPlace(m.point, home)));
        if (listed) volumes.push_back(m.point);
    }
    std::sort(volumes.begin(), volumes.end());
    volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
    return volumes;
}

std::vector<std::string> mountedVolumes()
{
    std::ifstream mounts("/proc/self/mounts");
    std::ostringstream text;
    text << mounts.rdbuf();
    return browsableVolumes(text.str(), homeDirectory());
}

std::string nearestVolume(const std::vector<std::string>& volumes, const std::string& directory)
{
    std::string best = "/";
    for (const auto& volume : volumes)
        if (isWithin(directory, volume) && volume.size() > best.size()) best = volume;
    return best;
}

std::string volumeOf(const std::string& directory) { return nearestVolume(mountedVolumes(), directory); }

}  // namespace kelmorite
