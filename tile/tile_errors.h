// The texts of the errors that saving tiles raises, the batch tool's plan of
// a run included.
#pragma once

#include "platform/system/errors.h"

#include <string>

namespace kelmorite {

// "Cannot create file "%s". The file is the tile's own source picture"
Error tileIsItsOwnSource(const std::string& target);

// "Cannot create file "%s". An earlier source of this run has the same tile name"
Error sameTileNameInRun(const std::string& target);

// "Cannot create file "%s". The file is a source picture of this run"
Error targetIsSourceOfRun(const std::string& target);

}  // namespace kelmorite
