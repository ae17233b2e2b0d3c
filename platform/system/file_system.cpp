// File existence, identity and deletion on POSIX calls.
#include "platform/system/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {

bool fileExists(const std::string& path)
{
    struct stat info {};
    // Anything that is not a directory counts; a link is followed, so a dangling one gives false.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

SystemResult deleteFile(const std::string& path)
{
    struct stat info {};
    // lstat looks at a link itself, so a link to a directory is removed rather than refused, and a
    // link's target's permission bits never hold it back.
    if (::lstat(path.c_str(), &info) != 0) return lastSystemError();
    if (S_ISDIR(info.st_mode)) return systemFailure(EISDIR);
    if (!S_ISLNK(info.st_mode) && (info.st_mode & 0222) == 0) return systemFailure(EACCES);
    return systemCall(::unlink(path.c_str()) == 0);
}

}  // namespace kelmorite
