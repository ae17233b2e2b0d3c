// Which pictures a run leaves alone: those whose tiles are kept (-n) or up
// to date (-u), as cp -n and cp -u decide for a copy.
#pragma once

#include "cli/options.h"

#include <string>

namespace kelmorite::cli {

// True when the picture is skipped: with noClobber, when anything stands
// under the tile's name (a link too, even one whose file is gone); with
// update, when the tile exists and was last changed no earlier than the
// picture (links followed, to the nanosecond). A picture that cannot be
// looked at is never skipped: its work tells why.
bool skipsPicture(const Options& options, const std::string& source, const std::string& target);

// With parents, makes the directories the tile goes into (the target
// directory too); raises "Cannot create file "TARGET". REASON" when one
// cannot be made.
void makeTileDirectories(const Options& options, const std::string& target);

// The directory below which the tile of the source goes: the target
// directory, or with parents the target directory and the source's own
// directory path (with its leading "/" left out, as cp --parents does).
std::string tileDirectoryOf(const Options& options, const std::string& source);

}  // namespace kelmorite::cli
