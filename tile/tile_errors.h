// The texts of the errors that saving tiles raises, the batch tool's plan of
// a run and its sources included.
#pragma once

#include "platform/picture/picture_errors.h"
#include "platform/system/errors.h"

#include <string>

namespace kelmorite {

// "Cannot create file "%s". The file is the tile's own source picture"
Error tileIsItsOwnSource(const std::string& target);

// "Cannot create file "%s". An earlier source of this run has the same tile name"
Error sameTileNameInRun(const std::string& target);

// "Cannot create file "%s". The file is a source picture of this run"
Error targetIsSourceOfRun(const std::string& target);

// "Cannot open file "%s". The file is not a regular file": a source of the
// batch tool that is a named pipe, a device or a directory.
Error sourceIsNotARegularFile(const std::string& source);

// "Bitmap image is not valid" (reason "no pixels"): a source of the batch
// tool that holds no pixels, such as an empty file.
BmpError sourceHasNoPixels();

// "File name too long": a name in a list of sources longer than any path.
Error sourceNameTooLong();

}  // namespace kelmorite
