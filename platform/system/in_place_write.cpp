// A write in place that keeps the old bytes to put them back.
#include "platform/system/in_place_write.h"

#include "platform/system/interruption.h"
#include "platform/system/whole_io.h"

#include <cerrno>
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

// The file's size bytes; 0 or the error.
int readAll(int fd, std::vector<std::uint8_t>& bytes, std::size_t size)
{
    bytes.resize(size);
    return readAllAt(fd, bytes, 0);
}

int truncateTo(int fd, off_t size) { return ::ftruncate(fd, size) == 0 ? 0 : errno; }
int flush(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

// Makes room for the new bytes beyond the old end without changing the old
// bytes, so that a full disk fails here. Where the file system cannot
// preallocate, the part beyond the old end is written and flushed instead.
// 0 or the error; tail is set when bytes beyond the old end were written.
int reserve(int fd, off_t oldSize, Bytes bytes, bool& tail)
{
    const off_t size = off_t(bytes.size());
    if (size <= oldSize) return 0;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    tail = true;
    if (const int error = writeAllAt(fd, bytes.subspan(std::size_t(oldSize)), oldSize); error != 0) return error;
    return flush(fd);
}

// The old bytes back as the whole content, flushed. Gives whether that held.
bool restore(int fd, Bytes old)
{
    for (int attempt = 0; attempt < kRestoreAttempts; ++attempt)
        if (writeAllAt(fd, old, 0) == 0 && truncateTo(fd, off_t(old.size())) == 0 && flush(fd) == 0) return true;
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
    if (file.fd() < 0) return writeFailed(Stage::Create, errno);
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) return writeFailed(Stage::Create, errno);
    if (!S_ISREG(info.st_mode)) return writeFailed(Stage::Create, EINVAL);
    // Checked on the open file, just before writing: it may have been made
    // read-only since the write was planned.
    if ((info.st_mode & 0222) == 0) return writeFailed(Stage::Create, EACCES);
    if (std::uint64_t(info.st_size) > kMostInPlaceBytes) return writeFailed(Stage::Create, EFBIG);
    std::vector<std::uint8_t> old;
    try {
        if (const int error = readAll(file.fd(), old, std::size_t(info.st_size)); error != 0)
            return writeFailed(Stage::Create, error);
    } catch (const std::bad_alloc&) {
        return writeFailed(Stage::Create, ENOMEM);
    }

    // From here until the file is whole again, a termination signal waits.
    const CriticalWrite critical;
    bool tail = false;
    int error = reserve(file.fd(), info.st_size, bytes, tail);
    if (error != 0 && !tail) return writeFailed(Stage::Write, error);  // nothing changed
    if (error == 0) error = writeAllAt(file.fd(), bytes, 0);
    if (error == 0) error = truncateTo(file.fd(), off_t(bytes.size()));
    if (error == 0) error = flush(file.fd());
    if (error == 0) return {};
    return writeFailed(restore(file.fd(), old) ? Stage::Write : Stage::Damaged, error);
}

}  // namespace kelmorite
