// Byte sources over memory and over files.
#include "platform/picture/byte_source.h"

#include "platform/picture/picture_errors.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {

std::span<const std::uint8_t> MemoryByteSource::view(std::uint64_t offset, std::size_t count)
{
    if (offset >= bytes_.size()) return {};
    const std::size_t available = bytes_.size() - std::size_t(offset);
    return bytes_.subspan(std::size_t(offset), std::min(count, available));
}

FileByteSource::FileByteSource(const std::string& path)
{
    // Without O_NONBLOCK, opening a named pipe would wait for a writer forever.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw cannotOpenFile(path, errno);
    struct stat info {};
    int error = 0;
    if (::fstat(fd_, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    if (error != 0) {
        ::close(fd_);
        throw cannotOpenFile(path, error);
    }
    // Only a regular file has bytes to read; anything else reads as no bytes.
    size_ = S_ISREG(info.st_mode) ? std::uint64_t(info.st_size) : 0;
}

FileByteSource::~FileByteSource()
{
    if (fd_ >= 0) ::close(fd_);
}

std::span<const std::uint8_t> FileByteSource::view(std::uint64_t offset, std::size_t count)
{
    if (offset >= size_) return {};
    count = std::size_t(std::min<std::uint64_t>(count, size_ - offset));
    if (offset >= bufferStart_ && offset - bufferStart_ + count <= buffered_)
        return {buffer_.get() + (offset - bufferStart_), count};
    // A read of a header brings a few KiB: the next headers and the colour
    // table lie there, and a read costs more than copying them. Larger reads
    // (rows of pixels) bring what they ask for.
    constexpr std::size_t kHeaderRead = 4096, kHeaderSize = 1024;
    const std::size_t want =
        count < kHeaderSize ? std::size_t(std::min<std::uint64_t>(kHeaderRead, size_ - offset)) : count;
    if (capacity_ < want) {
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(want);
        capacity_ = want;
    }
    buffered_ = 0;  // until the read succeeds
    std::size_t done = 0;
    while (done < want) {
        const ssize_t n = ::pread(fd_, buffer_.get() + done, want - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw streamReadError("read failed");
        }
        if (n == 0) break;  // the file was cut short since it was opened
        done += std::size_t(n);
    }
    bufferStart_ = offset;
    buffered_ = done;
    return {buffer_.get(), std::min(done, count)};
}

}  // namespace kelmorite
