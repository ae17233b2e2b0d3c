// Writing a file's whole content so that a failure never leaves a torn file
// and nothing the user had is changed but the content.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kelmorite {

// Where a write stopped, with the system's error number.
struct WriteOutcome {
    enum class Stage {
        Done,    // the file holds the new bytes
        Create,  // the file could not be created or may not be written
        Write,   // writing the new bytes failed (a full disk, a size limit)
    };
    Stage stage = Stage::Done;
    int error = 0;

    bool done() const { return stage == Stage::Done; }
};

// Gives the file at path the bytes as its whole content.
//
// A new file, or one that may be replaced, is written to a temporary file in
// the same directory, flushed to disk and put in place in one step, so that
// the path holds either its old content or the whole new one. A replaced
// file keeps its permission bits, owner and group.
//
// The existing file is written in place instead when replacing it would
// change what the user had or is not possible: it has other hard links, an
// access control list, an owner or group the new file could not be given,
// or its directory refuses new files (or has no room for a second copy).
// Its new size is reserved before the old content is touched, so that a
// full disk leaves it as it was.
//
// A link to a file is followed: the link stays and its target gets the
// content. A file whose permission bits grant no write access at all counts
// as read-only and is never written, also for root. On every failure the
// path holds what it held before and no temporary file is left behind.
WriteOutcome writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace kelmorite
