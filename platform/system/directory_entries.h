// One listing of a directory, to tell for many names whether they are there.
#pragma once

#include "platform/system/file_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmorite {

// The names in a directory as read once, kept as hashes: a name not among
// them needs no look of its own, which for many names in a directory that
// holds few of them saves nearly every look. Where the file system's
// listing gives the true inode number of a regular file (ext2/3/4, XFS,
// Btrfs, tmpfs), the listing also gives such a file's identity.
class DirectoryEntries {
public:
    // Lists the directory; one that cannot be listed tells nothing.
    explicit DirectoryEntries(const std::string& directory);

    // What the listing tells of a name in the directory.
    struct Look {
        bool absent = false;                  // certainly not there (when it was listed)
        std::optional<FileIdentity> regular;  // a regular file there, and who it is
    };
    Look look(std::string_view name) const;
    // Starts to fetch the place of a name that will be looked at soon: a
    // look in a table of millions of names waits for memory, and several
    // fetches wait together.
    void expect(std::string_view name) const;
    // How many names ahead of its look a name is expected.
    static constexpr std::size_t kLookAhead = 16;

private:
    struct Entry {
        std::uint64_t hash = 0;   // 0: a free place
        std::uint64_t inode = 0;  // 0: not a regular file known by its listing
    };
    // The place of the hash: its own, or the free place where it would go.
    std::size_t placeOf(std::uint64_t hash) const;

    bool listed_ = false;
    std::uint64_t device_ = 0;
    std::vector<Entry> slots_;  // by hash, open addressing
};

}  // namespace kelmorite
