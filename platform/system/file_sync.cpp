// Directory and file system syncs.
#include "platform/system/file_sync.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace kelmorite {

int syncDirectory(const std::string& directory, int fileFd)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? syncFileSystem(fileFd) : errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (error == EINVAL) error = 0;
    ::close(fd);  // nothing was written through it: its close cannot lose data
    return error;
}

int syncFileSystem(int fd) { return ::syncfs(fd) == 0 ? 0 : errno; }

}  // namespace kelmorite
