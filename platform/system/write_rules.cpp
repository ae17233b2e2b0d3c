// Which links a write follows, what it refuses, and replace or in place.
#include "platform/system/write_rules.h"

#include <climits>
#include <utility>

#include <sys/xattr.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using Way = WriteTarget::Way;

// As many links in a row as the kernel follows.
constexpr int kMostLinks = 40;

// The kernel's protected_symlinks rule: in a sticky directory that everyone
// may write, a link is followed only by its owner or when it belongs to the
// directory's owner.
bool mayFollow(const struct stat& link, const std::string& linkPath)
{
    struct stat directory {};
    if (::stat(directoryOf(linkPath).c_str(), &directory) != 0) return false;
    const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == directory.st_uid;
}

// Follows the links at the end of the path that may be followed. Fails with
// EACCES for a link that may not be followed, EEXIST for one whose file is
// gone (as writing through it would create a file where the link's owner
// pointed), ELOOP for too many.
SystemResult followLinks(std::string& path, struct stat& info, bool& exists)
{
    bool followed = false;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return lastSystemError();
            exists = false;
            return followed ? systemFailure(EEXIST) : SystemResult{};
        }
        exists = true;
        if (!S_ISLNK(info.st_mode)) return {};
        if (!mayFollow(info, path)) return systemFailure(EACCES);
        char text[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
        if (length < 0) return lastSystemError();
        if (std::size_t(length) == sizeof text) return systemFailure(ENAMETOOLONG);
        std::string to(text, std::size_t(length));
        if (to.front() != '/') to = joinPath(directoryOf(path), to);
        path = std::move(to);
        followed = true;
    }
    return systemFailure(ELOOP);
}

// An access control list would not pass to a new file.
bool hasAccessControlList(const std::string& path)
{
    return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

// The way to write what the target's path holds (info, when it exists).
WriteOutcome decide(WriteTarget& target, const struct stat& info, bool exists)
{
    if (!exists) {
        target.way = Way::New;
        return {};
    }
    if (S_ISDIR(info.st_mode)) return writeFailed(WriteOutcome::Stage::Create, systemFailure(EISDIR));
    // A link put where a file was planned: someone else is at work there.
    if (S_ISLNK(info.st_mode)) return writeFailed(WriteOutcome::Stage::Create, systemFailure(EEXIST));
    // Read-only as a desktop user means it: no write bit at all refuses, also for root.
    if ((info.st_mode & 0222) == 0) return writeFailed(WriteOutcome::Stage::Create, systemFailure(EACCES));
    if (::access(target.path.c_str(), W_OK) != 0) return writeFailed(WriteOutcome::Stage::Create, lastSystemError());
    target.existing = info;
    const bool shared = S_ISREG(info.st_mode) && (info.st_nlink > 1 || hasAccessControlList(target.path));
    target.way = shared ? Way::InPlace : Way::Replace;
    return {};
}

}  // namespace

WriteOutcome inspectTarget(const std::string& path, WriteTarget& target)
{
    target.path = path;
    struct stat info {};
    bool exists = false;
    if (const SystemResult followed = followLinks(target.path, info, exists); !followed.ok())
        return writeFailed(WriteOutcome::Stage::Create, followed);
    return decide(target, info, exists);
}

WriteOutcome reinspectTarget(WriteTarget& target)
{
    struct stat info {};
    const SystemResult found = systemCall(::lstat(target.path.c_str(), &info) == 0);
    if (!found.ok() && found.error != ENOENT) return writeFailed(WriteOutcome::Stage::Create, found);
    const bool exists = found.ok();
    return decide(target, info, exists);
}

bool refusesNewFiles(SystemResult failed) { return failed.error == EACCES || failed.error == EPERM; }

TakeOver takeOver(int fd, const struct stat& existing)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0) return {lastSystemError()};
    const bool chown = now.st_uid != existing.st_uid || now.st_gid != existing.st_gid;
    if (chown && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        const SystemResult refused = lastSystemError();
        return {refused, refused.error == EPERM};
    }
    // After the owner: a change of owner or group clears the set-id bits.
    if (chown || (now.st_mode & 07777) != (existing.st_mode & 07777))
        if (::fchmod(fd, existing.st_mode & 07777) != 0) return {lastSystemError()};
    return {};
}

}  // namespace kelmorite
