// Skipping pictures whose tiles are kept or up to date, and the tree of
// directories --parents makes.
#include "cli/tile_skip.h"

#include "platform/picture/picture_errors.h"
#include "platform/system/directories.h"
#include "platform/system/paths.h"

#include <sys/stat.h>

namespace kelmorite::cli {

bool skipsPicture(const Options& options, const std::string& source, const std::string& target)
{
    struct stat tile {};
    // With noClobber, lstat does not follow links, so a link whose file is gone still counts as a
    // kept tile; noClobber is checked before update.
    if (options.noClobber) return ::lstat(target.c_str(), &tile) == 0;
    // With update, stat follows links, so a tile that is missing, or a link to nothing, makes no
    // skip.
    if (!options.update || ::stat(target.c_str(), &tile) != 0) return false;
    struct stat picture {};
    if (::stat(source.c_str(), &picture) != 0) return false;
    const auto newer = [](const timespec& a, const timespec& b) {
        // Seconds are compared first and nanoseconds only when those are equal: a picture at 10 s
        // 500 ns against a tile at 10 s 700 ns is not newer.
        return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
    };
    // Equal times also skip.
    return !newer(picture.st_mtim, tile.st_mtim);
}

void makeTileDirectories(const Options& options, const std::string& target)
{
    if (!options.parents) return;
    const std::string::size_type slash = target.find_last_of('/');
    // A target with no slash, or one right under the root such as "/x.bmp", has no directory to
    // make.
    if (slash == std::string::npos || slash == 0) return;
    if (const SystemResult made = makeDirectories(target.substr(0, slash), 0777); !made.ok())
        throw cannotCreateFile(target, made.error);
}

std::string tileDirectoryOf(const Options& options, const std::string& source)
{
    if (!options.parents) return options.targetDirectory;
    const std::string::size_type slash = source.find_last_of('/');
    if (slash == std::string::npos) return options.targetDirectory;
    const std::string::size_type start = source.find_first_not_of('/');
    // Leading slashes are dropped: "/home/u/p.bmp" gives slash 7 and start 1, so "home/u";
    // "/p.bmp" gives start 1 past slash 0, so the target directory alone.
    if (start >= slash) return options.targetDirectory;
    return joinPath(options.targetDirectory, source.substr(start, slash - start));
}

}  // namespace kelmorite::cli
