// The batch tool's sources: regular files with pixels.
#include "cli/source_picture.h"

#include "platform/picture/picture_file.h"
#include "tile/tile_errors.h"

#include <sys/stat.h>

namespace kelmorite::cli {

SampledPicture readSourcePicture(const std::string& path, const SampleGrid& grid, MemoryBudget& budget)
{
    checkPictureExtension(path);
    // A source that cannot be looked at (a missing file) gets the reader's
    // own words from opening it below.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw sourceIsNotARegularFile(path);
    // The file may change in between: the reader opens without waiting for
    // a writer and reads anything but a regular file as no bytes, which
    // gives no pixels.
    SampledPicture picture = loadSampledPicture(path, {&grid, 1}, BmpLimits{.budget = &budget});
    if (picture.width() == 0 || picture.height() == 0) throw sourceHasNoPixels();
    return picture;
}

}  // namespace kelmorite::cli
