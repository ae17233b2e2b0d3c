// Directories as the browsers and the batch tool see them: what is there and
// what they list. Paths as text are in paths.h, volumes in volumes.h.
#pragma once

#include "platform/system/system_result.h"

#include <string>
#include <vector>

namespace kelmorite {

// True when a directory is found under the path (a link to one counts).
bool directoryExists(const std::string& path);

// True when the directory can be entered and listed. One whose permission
// bits grant no one entry counts as closed, also for root.
bool canEnterDirectory(const std::string& path);

// The pictures of a directory: non-hidden regular files (or links to them)
// whose names end in ".bmp" in any letter case, sorted alphabetically without
// regard to letter case (names equal but for case in byte order). A name
// that starts with "." is hidden.
std::vector<std::string> listBitmapFiles(const std::string& directory);

// The non-hidden subdirectories of a directory, in name order.
std::vector<std::string> listSubdirectories(const std::string& directory);

// Makes the directory and every missing one above it, each with the given
// permission bits (less the umask). Done when the directory exists now.
SystemResult makeDirectories(const std::string& path, unsigned mode);

}  // namespace kelmorite
