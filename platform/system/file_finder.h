// Looking at many files, most of them in the same directories.
#pragma once

#include "platform/system/file_system.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelmorite {

// What a path names (links followed): its identity, and whether it is a
// directory.
struct FoundFile {
    FileIdentity identity;
    bool directory = false;
};

// Looks at what paths name, as stat does, each from its directory, which
// stays open while the next paths are in it too: for a run of files in one
// directory, the directories above are walked once, not once a file. Where
// the directory cannot be opened, the whole path is looked up.
class FileFinder {
public:
    FileFinder() = default;
    ~FileFinder();
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;

    std::optional<FoundFile> find(std::string_view path);

private:
    std::string directory_;  // the directory open as fd_
    int fd_ = -1;
};

}  // namespace kelmorite
