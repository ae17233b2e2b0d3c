// Positioned reads and writes that go on until all is done.
#include "platform/system/whole_io.h"

#include <unistd.h>

namespace kelmorite {

SystemResult writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastSystemError();
        if (n == 0) return systemFailure(EIO);
        done += std::size_t(n);
    }
    return {};
}

SystemResult readAllAt(int fd, std::span<std::uint8_t> bytes, off_t offset)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastSystemError();
        if (n == 0) return systemFailure(EIO);
        done += std::size_t(n);
    }
    return {};
}

}  // namespace kelmorite
