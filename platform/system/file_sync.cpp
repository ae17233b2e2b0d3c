// Directory and file system syncs.
#include "platform/system/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

namespace kelmorite {

SystemResult syncDirectory(const std::string& directory, int fileFd)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? syncFileSystem(fileFd) : lastSystemError();
    SystemResult result = systemCall(::fsync(fd) == 0);
    if (result.error == EINVAL) result = {};
    ::close(fd);  // nothing was written through it: its close cannot lose data
    return result;
}

SystemResult syncFileSystem(int fd) { return systemCall(::syncfs(fd) == 0); }

}  // namespace kelmorite
