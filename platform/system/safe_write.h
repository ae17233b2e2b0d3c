// Writing a file's whole content so that a failure never leaves a torn file
// and nothing the user had is changed but the content.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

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

// Many files written as writeFileSafely writes one, but made durable
// together: add() writes each to its temporary file at once, and commit()
// flushes them all with one sync of each file system, then puts each in
// place and syncs each directory once. A crash never leaves a torn file, and
// a file is durable in its place once commit() returned its outcome. A file
// that must be written in place is written and flushed by add() itself.
// add() may be called from several threads; commit() by one at a time.
class WriteBatch {
public:
    WriteBatch();
    ~WriteBatch();  // what was added and not committed is dropped, the files as they were
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // A refusal or a failed write, or done: the file waits for commit()
    // under the caller's key (also one written in place already, whose
    // outcome commit() gives as done).
    WriteOutcome add(std::size_t key, const std::string& path, std::span<const std::uint8_t> bytes);
    // The files waiting for commit().
    std::size_t pending() const;
    // Every waiting file made durable and put in place; the outcome of each,
    // by key.
    std::vector<std::pair<std::size_t, WriteOutcome>> commit();

private:
    struct Pending;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Pending>> pending_;
};

}  // namespace kelmorite
