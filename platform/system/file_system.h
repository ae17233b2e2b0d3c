// Files: existence, identity and deletion.
#pragma once

#include "platform/system/system_result.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace kelmorite {

// What makes a file the same file under any of its names: its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what the path names (links followed); nothing when it names nothing.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// True when a file, not a directory, is found under the path (a link to a
// file counts); the empty path gives false.
bool fileExists(const std::string& path);

// Deletes the file at once (no recycle bin). A read-only file, one whose
// permission bits grant no write access at all, is refused as on Windows,
// also for root (EACCES), a directory too (EISDIR).
SystemResult deleteFile(const std::string& path);

}  // namespace kelmorite
