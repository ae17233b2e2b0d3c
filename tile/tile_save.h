// Saving a tile to its file.
#pragma once

#include "platform/system/write_batch.h"
#include "tile/tile.h"

#include <string>

namespace kelmorite {

// Writes the tile's picture as a 32-bit BMP file, safely (see
// savePicture); an empty picture writes nothing. A tile never replaces its
// own source picture: when the target is the same file as the source (the
// same directory and plain name, or a file system that ignores letter case),
// nothing is written and the error is
// "Cannot create file "%s". The file is the tile's own source picture".
void saveTile(const Tile& tile, const std::string& targetPath);

// saveTile into a batch of files made durable together (see addPicture):
// the same guard and errors; the file is in place once the batch commits.
// False when the batch keeps a file found under the name.
bool addTile(WriteBatch& batch, std::size_t key, const Tile& tile, const std::string& targetPath);

}  // namespace kelmorite
