// Positioned reads and writes that go on until all is done.
#include "platform/system/whole_io.h"

#include <cerrno>

#include <unistd.h>

namespace kelmorite {

namespace {

// Calls transfer(done) (a pread or pwrite of what is left, at the offset of
// byte done) until size bytes are moved; a signal's interruption is tried
// again, and a transfer that moves nothing is an I/O error.
template <typename Transfer>
SystemResult transferAll(std::size_t size, Transfer transfer)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = transfer(done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastSystemError();
        if (n == 0) return systemFailure(EIO);
        done += std::size_t(n);
    }
    return {};
}

}  // namespace

SystemResult writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset)
{
    return transferAll(bytes.size(), [&](std::size_t done) {
        return ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
    });
}

SystemResult readAllAt(int fd, std::span<std::uint8_t> bytes, off_t offset)
{
    return transferAll(bytes.size(), [&](std::size_t done) {
        return ::pread(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
    });
}

}  // namespace kelmorite
