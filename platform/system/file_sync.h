// Making names and bytes durable on disk.
#pragma once

#include "platform/system/system_result.h"

#include <string>

namespace kelmorite {

// Flushes the directory's entries (names made, replaced or removed). Where the
// directory cannot be opened to flush it (no read permission), a sync of the
// file system that fileFd lies on does it. A file system with nothing to
// flush for a directory (EINVAL) counts as done.
SystemResult syncDirectory(const std::string& directory, int fileFd);

// Flushes everything written to the file system that fd lies on: the bytes of
// its files and their names.
SystemResult syncFileSystem(int fd);

}  // namespace kelmorite
