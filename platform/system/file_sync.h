// Making names and bytes durable on disk.
#pragma once

#include <string>

namespace kelmorite {

// Flushes the directory's entries (names made, replaced or removed). Where the
// directory cannot be opened to flush it (no read permission), a sync of the
// file system that fileFd lies on does it. 0 or the error; a file system with
// nothing to flush for a directory (EINVAL) counts as done.
int syncDirectory(const std::string& directory, int fileFd);

// Flushes everything written to the file system that fd lies on: the bytes of
// its files and their names. 0 or the error.
int syncFileSystem(int fd);

}  // namespace kelmorite
