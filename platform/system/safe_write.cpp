// Safe whole-file writes: replace by rename where that keeps what the user
// had, write in place after reserving the space otherwise.
#include "platform/system/safe_write.h"

#include "platform/system/interruption.h"
#include "platform/system/temporary_file.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>

#include <fcntl.h>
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
// Gives the path to write; missing is the error number when nothing is
// there (a new file, the usual case, costs one call), else 0.
std::string resolveLink(const std::string& path, int& missing)
{
    struct stat linkInfo {};
    missing = ::lstat(path.c_str(), &linkInfo) == 0 ? 0 : errno;
    if (missing != 0 || !S_ISLNK(linkInfo.st_mode)) return path;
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
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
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

// How a file is written: where, and whether it exists and must be written
// where it stands.
struct Plan {
    std::string target;  // the path with a link to a file followed
    bool exists = false;
    bool regular = false;  // only a regular file is written in place
    struct stat existing {};
    bool inPlace = false;
};

// The plan for the path, or the refusal of a file that may not be written.
WriteOutcome makePlan(const std::string& path, Plan& plan)
{
    int missing = 0;
    plan.target = resolveLink(path, missing);
    if (missing == 0) {
        plan.exists = ::stat(plan.target.c_str(), &plan.existing) == 0;
        if (!plan.exists && errno != ENOENT) return failed(Stage::Create, errno);
    } else if (missing != ENOENT) {
        return failed(Stage::Create, missing);
    }
    if (plan.exists) {
        if (S_ISDIR(plan.existing.st_mode)) return failed(Stage::Create, EISDIR);
        if ((plan.existing.st_mode & 0222) == 0) return failed(Stage::Create, EACCES);
        if (::access(plan.target.c_str(), W_OK) != 0) return failed(Stage::Create, errno);
    }
    plan.regular = plan.exists && S_ISREG(plan.existing.st_mode);
    plan.inPlace = plan.regular && (plan.existing.st_nlink > 1 || hasAccessControlList(plan.target));
    return {};
}

// The bytes in a temporary file beside the target, not yet flushed. Nothing
// when the file was written in place instead (where replacing is not
// possible), with that write's outcome, or when the write failed.
std::optional<TemporaryFile> writeTemporary(const Plan& plan, std::span<const std::uint8_t> bytes,
                                            WriteOutcome& outcome)
{
    int error = 0;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(directoryOf(plan.target), error);
    if (!temporary) {
        outcome = plan.regular ? writeInPlace(plan.target, bytes) : failed(Stage::Create, error);
        return std::nullopt;
    }
    if (plan.exists && !takeOver(temporary->fd(), plan.existing)) {
        temporary.reset();
        outcome = plan.regular ? writeInPlace(plan.target, bytes) : failed(Stage::Create, EPERM);
        return std::nullopt;
    }
    if (!writeAllAt(temporary->fd(), bytes, 0)) {
        error = errno;
        temporary.reset();
        // A full disk may still have room for the file where it stands.
        outcome = plan.regular && outOfRoom(error) ? writeInPlace(plan.target, bytes) : failed(Stage::Write, error);
        return std::nullopt;
    }
    return temporary;
}

// Puts the flushed temporary file in the target's place.
WriteOutcome place(const Plan& plan, TemporaryFile& temporary)
{
    const int error = plan.exists ? temporary.replace(plan.target) : temporary.linkAs(plan.target);
    return error == 0 ? WriteOutcome{} : failed(Stage::Create, error);
}

}  // namespace

WriteOutcome writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes)
{
    Plan plan;
    if (const WriteOutcome refused = makePlan(path, plan); !refused.done()) return refused;
    if (plan.inPlace) return writeInPlace(plan.target, bytes);
    WriteOutcome outcome;
    std::optional<TemporaryFile> temporary = writeTemporary(plan, bytes, outcome);
    if (!temporary) return outcome;
    if (::fsync(temporary->fd()) != 0) {
        const int error = errno;
        temporary.reset();
        return plan.regular && outOfRoom(error) ? writeInPlace(plan.target, bytes) : failed(Stage::Write, error);
    }
    if (outcome = place(plan, *temporary); !outcome.done()) return outcome;
    temporary.reset();
    syncDirectory(directoryOf(plan.target));
    return {};
}

struct WriteBatch::Pending {
    std::size_t key;
    Plan plan;
    std::optional<TemporaryFile> temporary;  // none: written in place already
    dev_t device = 0;                        // the temporary file's file system
};

WriteBatch::WriteBatch() = default;
WriteBatch::~WriteBatch() = default;

WriteOutcome WriteBatch::add(std::size_t key, const std::string& path, std::span<const std::uint8_t> bytes)
{
    Plan plan;
    if (const WriteOutcome refused = makePlan(path, plan); !refused.done()) return refused;
    WriteOutcome outcome;
    // A file written in place is flushed at once.
    if (plan.inPlace) outcome = writeInPlace(plan.target, bytes);
    std::optional<TemporaryFile> temporary = plan.inPlace ? std::nullopt : writeTemporary(plan, bytes, outcome);
    if (!outcome.done()) return outcome;
    struct stat info {};
    if (temporary && ::fstat(temporary->fd(), &info) != 0) return failed(Stage::Write, errno);
    const std::lock_guard lock(mutex_);
    added_.push_back(std::make_unique<Pending>(Pending{key, std::move(plan), std::move(temporary), info.st_dev}));
    ++count_;
    return {};
}

std::size_t WriteBatch::pending() const
{
    const std::lock_guard lock(mutex_);
    return count_;
}

void WriteBatch::take(Files& added, Files& placed)
{
    const std::lock_guard lock(mutex_);
    added.swap(added_);
    placed.swap(placed_);
}

WriteBatch::Outcomes WriteBatch::settle(Outcomes outcomes)
{
    const std::lock_guard lock(mutex_);
    count_ -= outcomes.size();
    return outcomes;
}

WriteBatch::Outcomes WriteBatch::syncAndPlace(Files& added, const Files& placed)
{
    // One sync for each file system the files are on: it makes the bytes of
    // the added files durable and the names of the placed ones. Where it
    // reports a failure, each added file there is flushed on its own to find
    // which.
    std::set<dev_t> synced, failing;
    auto sync = [&](const Pending& file) {
        if (!file.temporary || !synced.insert(file.device).second) return;
        if (::syncfs(file.temporary->fd()) != 0) failing.insert(file.device);
    };
    for (const auto& file : added) sync(*file);
    for (const auto& file : placed) sync(*file);

    Outcomes outcomes;
    Files inPlace;
    for (auto& file : added) {
        if (!file->temporary) {  // written in place and flushed by add()
            outcomes.emplace_back(file->key, WriteOutcome{});
            continue;
        }
        const int fd = file->temporary->fd();
        if (failing.count(file->device) != 0 && ::fsync(fd) != 0) {
            outcomes.emplace_back(file->key, failed(Stage::Write, errno));
            continue;
        }
        if (const WriteOutcome outcome = place(file->plan, *file->temporary); !outcome.done()) {
            outcomes.emplace_back(file->key, outcome);
            continue;
        }
        inPlace.push_back(std::move(file));
    }
    added.swap(inPlace);  // the files that failed close here (and leave no temporary file)
    return outcomes;
}

WriteBatch::Outcomes WriteBatch::step()
{
    Files added, placed;
    take(added, placed);
    Outcomes outcomes = syncAndPlace(added, placed);
    for (const auto& file : placed) outcomes.emplace_back(file->key, WriteOutcome{});
    {
        // The files placed now are done at the next step.
        const std::lock_guard lock(mutex_);
        for (auto& file : added) placed_.push_back(std::move(file));
    }
    return settle(std::move(outcomes));
}

WriteBatch::Outcomes WriteBatch::commit()
{
    Files added, placed;
    take(added, placed);
    Outcomes outcomes = syncAndPlace(added, placed);
    // No step follows: the names placed now are made durable by a sync of
    // their directories.
    std::set<std::string> directories;
    for (const auto& file : added) directories.insert(directoryOf(file->plan.target));
    for (const auto& directory : directories) syncDirectory(directory);
    for (const Files* files : {&placed, &added})
        for (const auto& file : *files) outcomes.emplace_back(file->key, WriteOutcome{});
    return settle(std::move(outcomes));
}

}  // namespace kelmorite
