// The standard descriptors held open on /dev/null.
#include "platform/system/standard_streams.h"

#include <cerrno>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace kelmorite {
namespace {

// Opens something harmless on the closed descriptor number: the lowest free
// number, which it is when every lower one is open.
bool hold(int number)
{
    const int flags = number == STDIN_FILENO ? O_WRONLY : O_RDONLY;
    int fd = ::open("/dev/null", flags | O_NOCTTY);
    if (fd < 0) fd = ::open("/", O_PATH | O_DIRECTORY);
    if (fd < 0) return false;
    if (fd == number) return true;
    const bool moved = ::dup2(fd, number) == number;
    ::close(fd);
    return moved;
}

}  // namespace

bool holdStandardDescriptors()
{
    bool held = true;
    for (const int number : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(number, F_GETFD) < 0 && errno == EBADF && !hold(number)) held = false;
    return held;
}

}  // namespace kelmorite
