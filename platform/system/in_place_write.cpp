// A write in place that keeps the old bytes to put them back.
#include "platform/system/in_place_write.h"

#include "platform/system/interruption.h"
#include "platform/system/whole_io.h"

#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using Stage = WriteOutcome::Stage;
using Bytes = std::span<const std::uint8_t>;

// Putting the old bytes back is tried this often: a passing error (a busy
// device, memory short for a moment) should not leave a damaged file.
constexpr int kRestoreAttempts = 3;

// The file's size bytes.
SystemResult readAll(int fd, std::vector<std::uint8_t>& bytes, std::size_t size)
{
    bytes.resize(size);
    return readAllAt(fd, bytes, 0);
}

SystemResult truncateTo(int fd, off_t size) { return systemCall(::ftruncate(fd, size) == 0); }
SystemResult flush(int fd) { return systemCall(::fsync(fd) == 0); }

// Makes room for the new bytes beyond the old end without changing the old
// bytes, so that a full disk fails here. Where the file system cannot
// preallocate, the part beyond the old end is written and flushed instead.
// tail is set when bytes beyond the old end were written.
SystemResult reserve(int fd, off_t oldSize, Bytes bytes, bool& tail)
{
    const off_t size = off_t(bytes.size());
    if (size <= oldSize) return {};
    if (const SystemResult reserved = systemCall(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0);
        reserved.error != EOPNOTSUPP && reserved.error != ENOSYS)
        return reserved;
    tail = true;
    if (const SystemResult written = writeAllAt(fd, bytes.subspan(std::size_t(oldSize)), oldSize); !written.ok())
        return written;
    return flush(fd);
}

// The old bytes back as the whole content, flushed. Gives whether that held.
bool restore(int fd, Bytes old)
{
    for (int attempt = 0; attempt < kRestoreAttempts; ++attempt)
        if (writeAllAt(fd, old, 0).ok() && truncateTo(fd, off_t(old.size())).ok() && flush(fd).ok()) return true;
    return false;
}

class File {
public:
    explicit File(int fd) : fd_(fd) {}
    ~File()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

WriteOutcome writeInPlace(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // Not following a link, and not waiting for the writer of a pipe.
    const File file(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.fd() < 0) return writeFailed(Stage::Create, lastSystemError());
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) return writeFailed(Stage::Create, lastSystemError());
    if (!S_ISREG(info.st_mode)) return writeFailed(Stage::Create, systemFailure(EINVAL));
    // Checked on the open file, just before writing: it may have been made
    // read-only since the write was planned.
    if ((info.st_mode & 0222) == 0) return writeFailed(Stage::Create, systemFailure(EACCES));
    if (std::uint64_t(info.st_size) > kMostInPlaceBytes) return writeFailed(Stage::Create, systemFailure(EFBIG));
    std::vector<std::uint8_t> old;
    try {
        if (const SystemResult read = readAll(file.fd(), old, std::size_t(info.st_size)); !read.ok())
            return writeFailed(Stage::Create, read);
    } catch (const std::bad_alloc&) {
        return writeFailed(Stage::Create, systemFailure(ENOMEM));
    }

    // From here until the file is whole again, a termination signal waits.
    const CriticalWrite critical;
    bool tail = false;
    SystemResult result = reserve(file.fd(), info.st_size, bytes, tail);
    if (!result.ok() && !tail) return writeFailed(Stage::Write, result);  // nothing changed
    if (result.ok()) result = writeAllAt(file.fd(), bytes, 0);
    if (result.ok()) result = truncateTo(file.fd(), off_t(bytes.size()));
    if (result.ok()) result = flush(file.fd());
    if (result.ok()) return {};
    return writeFailed(restore(file.fd(), old) ? Stage::Write : Stage::Damaged, result);
}

}  // namespace kelmorite
