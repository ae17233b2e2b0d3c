// Looking files up from their open directory.
#include "platform/system/file_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {

FileFinder::~FileFinder()
{
    if (fd_ >= 0) ::close(fd_);
}

std::optional<FoundFile> FileFinder::find(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    // A name alone is looked up in the current directory; a path that ends
    // in "/" or names a root as a whole.
    std::string name(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
    int at = AT_FDCWD;
    if (name.empty() || slash == 0) {
        name = path;
    } else if (slash != std::string_view::npos) {
        const std::string_view directory = path.substr(0, slash);
        if (directory != directory_) {
            if (fd_ >= 0) ::close(fd_);
            directory_ = directory;
            fd_ = ::open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd_ >= 0)
            at = fd_;
        else
            name = path;
    }
    struct stat info {};
    if (name.empty() || ::fstatat(at, name.c_str(), &info, 0) != 0) return std::nullopt;
    return FoundFile{{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)}, S_ISDIR(info.st_mode)};
}

}  // namespace kelmorite
