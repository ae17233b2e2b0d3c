// The volume policy: which mounts a user browses, read with getmntent.
#include "platform/system/volumes.h"

#include "platform/system/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include <mntent.h>

namespace kelmorite {
namespace {

struct Mount {
    std::string source, point, type;
};

using Table = std::unique_ptr<FILE, int (*)(FILE*)>;

// The mounts of a table in the format of /proc/self/mounts. getmntent undoes
// the kernel's escapes (\040 for a blank, \011, \012, \134) in each field.
std::vector<Mount> readMounts(FILE* table)
{
    std::vector<Mount> mounts;
    if (table == nullptr) return mounts;
    // A line holds two paths of up to 4 KiB each, escaped up to four times
    // as long; a longer line is cut by getmntent and the rest skipped.
    std::vector<char> buffer(std::size_t(64) << 10);
    mntent entry{};
    while (::getmntent_r(table, &entry, buffer.data(), int(buffer.size())) != nullptr) {
        // A line with fewer than three fields gives empty ones.
        if (entry.mnt_type[0] == '\0') continue;
        mounts.push_back({entry.mnt_fsname, entry.mnt_dir, entry.mnt_type});
    }
    return mounts;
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

std::vector<std::string> browsable(std::vector<Mount> table, const std::string& home)
{
    std::vector<Mount> mounts;
    for (auto& m : table)
        if (!m.point.empty() && m.point[0] == '/' && !isPseudoFileSystem(m.type)) mounts.push_back(std::move(m));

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

}  // namespace

std::vector<std::string> browsableVolumes(const std::string& mountsText, const std::string& home)
{
    std::string text = mountsText;  // fmemopen reads from a buffer of its own
    const Table table(text.empty() ? nullptr : ::fmemopen(text.data(), text.size(), "r"), std::fclose);
    return browsable(readMounts(table.get()), home);
}

std::vector<std::string> mountedVolumes()
{
    const Table table(::setmntent("/proc/self/mounts", "r"), ::endmntent);
    return browsable(readMounts(table.get()), homeDirectory(std::getenv("HOME")));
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
