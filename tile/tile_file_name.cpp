// Tile file names.
#include "tile/tile_file_name.h"

#include "platform/system/paths.h"
#include "tile/tile_size.h"

namespace kelmorite {

std::string BuildTileFileName(const std::string& targetDirectory, const std::string& sourcePath, TileName name,
                              int sizeChoice)
{
    // Only the part after the last '/' is searched, so "/a.dir/photo" keeps the stem "photo".
    const auto slash = sourcePath.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
    // The last dot cuts the stem: "my.photo.bmp" gives "my.photo", and ".hidden" gives an empty
    // stem.
    const auto dot = fileName.find_last_of('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);

    // A plain name always ends in ".Bmp"; a resized one takes the table suffix for its choice.
    return joinPath(targetDirectory, stem + (name == TileName::Resized ? GetTileSuffix(sizeChoice) : ".Bmp"));
}

}  // namespace kelmorite
