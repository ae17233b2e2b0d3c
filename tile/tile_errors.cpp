// The tile layer's error texts.
#include "tile/tile_errors.h"

#include <cerrno>

namespace kelmorite {
namespace {

// Every create-file error shares one form: a target of "/t/a.Bmp" gives Cannot create file
// "/t/a.Bmp". followed by the reason.
Error cannotCreateTile(const std::string& target, const char* why)
{
    return Error("Cannot create file \"" + target + "\". " + why);
}

}  // namespace

Error tileIsItsOwnSource(const std::string& target)
{
    return cannotCreateTile(target, "The file is the tile's own source picture");
}

Error sameTileNameInRun(const std::string& target)
{
    return cannotCreateTile(target, "An earlier source of this run has the same tile name");
}

Error targetIsSourceOfRun(const std::string& target)
{
    return cannotCreateTile(target, "The file is a source picture of this run");
}

Error sourceIsNotARegularFile(const std::string& source)
{
    // This open error concerns the source, not the target, so it names the source path.
    return Error("Cannot open file \"" + source + "\". The file is not a regular file");
}

BmpError sourceHasNoPixels() { return invalidBitmap("no pixels"); }

// The text is the reason that systemReason gives for ENAMETOOLONG.
Error sourceNameTooLong() { return Error(systemReason(ENAMETOOLONG)); }

}  // namespace kelmorite
