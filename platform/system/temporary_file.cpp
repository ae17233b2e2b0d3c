// Temporary files: unnamed where possible, short hidden names otherwise.
#include "platform/system/temporary_file.h"

#include "platform/system/paths.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

constexpr int kNameAttempts = 100;
// Removing a hidden name is tried this often before it counts as left behind.
constexpr int kRemoveAttempts = 3;

// ".kelmorite-" and 8 random letters or digits: 19 bytes, whatever the
// final name is, so that every name the file system allows can be written.
std::string hiddenName()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".kelmorite-";
    std::uint64_t bits = random();
    for (int i = 0; i < 8; ++i, bits /= 36) name += kAlphabet[bits % 36];
    return name;
}

// The file system has no unnamed files (or the kernel none at all).
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

TemporaryFile::TemporaryFile(std::string directory, int directoryFd, int fd, std::string name)
    : directory_(std::move(directory)), directoryFd_(directoryFd), fd_(fd), name_(std::move(name))
{
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : directory_(std::move(other.directory_)),
      directoryFd_(std::exchange(other.directoryFd_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      stray_(std::move(other.stray_)),
      registration_(std::move(other.registration_))
{
    other.name_.clear();
}

TemporaryFile::~TemporaryFile() { close(); }

void TemporaryFile::close() noexcept
{
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    dropName();
    if (directoryFd_ >= 0) ::close(std::exchange(directoryFd_, -1));
}

std::string TemporaryFile::finish()
{
    close();
    return stray_.empty() ? "" : joinPath(directory_, stray_);
}

SystemResult TemporaryFile::create(const std::string& directory, std::optional<TemporaryFile>& file)
{
    file.reset();
    // O_PATH: enough to create and remove names in it, without read access.
    const int directoryFd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0) return lastSystemError();
    const int unnamed = ::openat(directoryFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        file.emplace(TemporaryFile(directory, directoryFd, unnamed, ""));
        return {};
    }
    if (const SystemResult failed = lastSystemError(); !noUnnamedFiles(failed.error)) {
        ::close(directoryFd);
        return failed;
    }
    SystemResult failed = systemFailure(EEXIST);
    for (int attempt = 0; attempt < kNameAttempts && failed.error == EEXIST; ++attempt) {
        std::string name = hiddenName();
        TemporaryName registration(directoryFd, name.c_str());  // before the name exists
        const int fd = ::openat(directoryFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.emplace(TemporaryFile(directory, directoryFd, fd, std::move(name)));
            file->registration_ = std::move(registration);
            return {};
        }
        failed = lastSystemError();
    }
    ::close(directoryFd);
    return failed;
}

SystemResult TemporaryFile::giveHiddenName()
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = hiddenName();
        TemporaryName registration(directoryFd_, name.c_str());
        // With AT_EMPTY_PATH where the process may (it needs a capability),
        // through /proc otherwise.
        SystemResult linked = systemCall(::linkat(fd_, "", directoryFd_, name.c_str(), AT_EMPTY_PATH) == 0);
        if (!linked.ok() && linked.error != EEXIST) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            linked = systemCall(::linkat(AT_FDCWD, self.c_str(), directoryFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0);
        }
        if (linked.ok()) {
            name_ = std::move(name);
            registration_ = std::move(registration);
            return {};
        }
        if (linked.error != EEXIST) return linked;
    }
    return systemFailure(EEXIST);
}

void TemporaryFile::dropName() noexcept
{
    if (name_.empty()) return;
    bool removed = false;
    for (int attempt = 0; attempt < kRemoveAttempts && !removed; ++attempt)
        removed = ::unlinkat(directoryFd_, name_.c_str(), 0) == 0 || errno == ENOENT;
    if (!removed) stray_.swap(name_);  // no copy: this runs in the destructor too
    name_.clear();
    registration_.release();
}

SystemResult TemporaryFile::linkAs(const std::string& path)
{
    if (!named()) {
        const SystemResult linked = systemCall(::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0);
        if (linked.ok() || linked.error == EEXIST) return linked;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        return systemCall(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0);
    }
    SystemResult renamed =
        systemCall(::renameat2(directoryFd_, name_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0);
    if (renamed.error == EINVAL || renamed.error == ENOSYS) {
        // No such rename here: a second name, then the hidden one goes.
        const SystemResult linked = systemCall(::linkat(directoryFd_, name_.c_str(), AT_FDCWD, path.c_str(), 0) == 0);
        if (linked.ok()) dropName();
        return linked;
    }
    if (!renamed.ok()) return renamed;
    name_.clear();
    registration_.release();
    return {};
}

SystemResult TemporaryFile::replace(const std::string& path)
{
    if (!named())
        if (const SystemResult given = giveHiddenName(); !given.ok()) return given;
    if (const SystemResult renamed = systemCall(::renameat(directoryFd_, name_.c_str(), AT_FDCWD, path.c_str()) == 0);
        !renamed.ok())
        return renamed;
    name_.clear();
    registration_.release();
    return {};
}

}  // namespace kelmorite
