// Paths as text: the parts of a path the write path and the settings need.
#pragma once

#include <string>

namespace kelmorite {

// The directory part of a path: the text before its last "/", "/" for a
// file in the root, "." for a bare name.
std::string directoryOf(const std::string& path);

}  // namespace kelmorite
