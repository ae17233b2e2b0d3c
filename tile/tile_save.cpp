// The tile save with its source guard.
#include "tile/tile_save.h"

#include "platform/picture/picture_file.h"
#include "platform/system/errors.h"
#include "platform/system/file_system.h"
#include "tile/tile_errors.h"

namespace kelmorite {

namespace {

// Compares the files, not the texts: two names of one file (letter case on a
// case-blind file system, links) are the same file.
void guardSource(const Tile& tile, const std::string& targetPath)
{
    const auto target = fileIdentity(targetPath);
    if (target && target == fileIdentity(tile.sourcePath)) throw tileIsItsOwnSource(targetPath);
}

}  // namespace

void saveTile(const Tile& tile, const std::string& targetPath)
{
    if (tile.picture.empty()) return;
    guardSource(tile, targetPath);
    savePicture(tile.picture, targetPath);
}

bool addTile(WriteBatch& batch, std::size_t key, const Tile& tile, const std::string& targetPath)
{
    if (tile.picture.empty()) return true;
    guardSource(tile, targetPath);
    return addPicture(batch, key, tile.picture, targetPath);
}

}  // namespace kelmorite
