// Safe whole-file writes: replace by rename where that keeps what the user
// had, write in place after reserving the space otherwise.
#include "platform/system/safe_write.h"

#include "platform/system/interruption.h"
#include "platform/system/temporary_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using Stage = WriteOutcome::Stage;

WriteOutcome failed(Stage stage, int error) { return WriteOutcome{stage, error}; }

std::string directoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A link to an existing file is followed, so that the link stays a link and
// its target gets the new content, as writing through the link would do.
std::string resolveLink(const std::string& path)
{
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

bool writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written, offset + off_t(written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += std::size_t(n);
    }
    return true;
}

void syncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the file is in place either way
    ::close(fd);
}

// An access control list would not pass to a new file.
bool hasAccessControlList(const std::string& path)
{
    return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

// Gives the new file the old one's owner, group and permission bits; false
// when the system does not let this process (another user's file).
bool takeOver(int fd, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;  // after the owner: a change of owner clears set-id bits
}

// Makes room for size bytes without changing the file's content: on a full
// disk this fails before the old content is touched. Gives 0 or the error.
int reserve(int fd, off_t oldSize, std::span<const std::uint8_t> bytes)
{
    const off_t size = off_t(bytes.size());
    if (size <= oldSize) return 0;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    // Without preallocation: write the part beyond the old end first, which
    // touches none of the old bytes, and flush it; cut it off on failure.
    if (!writeAllAt(fd, bytes.subspan(std::size_t(oldSize)), oldSize) || ::fsync(fd) != 0) {
        const int error = errno;
        if (::ftruncate(fd, oldSize) != 0) {}  // the old bytes are untouched either way
        return error;
    }
    return 0;
}

WriteOutcome writeInPlace(const std::string& target, std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return failed(Stage::Create, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        return failed(Stage::Create, error);
    }
    auto fail = [&](int error) {
        ::close(fd);
        return failed(Stage::Write, error);
    };
    // From here until the file is whole again, a termination signal waits.
    const CriticalWrite critical;
    if (const int error = reserve(fd, info.st_size, bytes); error != 0) return fail(error);
    if (!writeAllAt(fd, bytes, 0)) return fail(errno);
    if (::ftruncate(fd, off_t(bytes.size())) != 0) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    ::close(fd);
    return {};
}

// The directory had no room for a second copy of the file.
bool outOfRoom(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

WriteOutcome writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes)
{
    const std::string target = resolveLink(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return failed(Stage::Create, errno);
    if (exists) {
        if (S_ISDIR(existing.st_mode)) return failed(Stage::Create, EISDIR);
        if ((existing.st_mode & 0222) == 0) return failed(Stage::Create, EACCES);
        if (::access(target.c_str(), W_OK) != 0) return failed(Stage::Create, errno);
    }
    // Only a regular file is written in place; anything else in its place is replaced.
    const bool regular = exists && S_ISREG(existing.st_mode);
    if (regular && (existing.st_nlink > 1 || hasAccessControlList(target))) return writeInPlace(target, bytes);

    int error = 0;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(directoryOf(target), error);
    if (!temporary) return regular ? writeInPlace(target, bytes) : failed(Stage::Create, error);
    if (exists && !takeOver(temporary->fd(), existing)) {
        if (!regular) return failed(Stage::Create, EPERM);
        temporary.reset();
        return writeInPlace(target, bytes);
    }
    if (!writeAllAt(temporary->fd(), bytes, 0) || ::fsync(temporary->fd()) != 0) {
        error = errno;
        temporary.reset();
        // A full disk may still have room for the file where it stands.
        if (regular && outOfRoom(error)) return writeInPlace(target, bytes);
        return failed(Stage::Write, error);
    }
    error = exists ? temporary->replace(target) : temporary->linkAs(target);
    if (error != 0) return failed(Stage::Create, error);
    temporary.reset();
    syncDirectory(directoryOf(target));
    return {};
}

}  // namespace kelmorite
