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
// together. add() writes each to its temporary file at once; a file that
// must be written in place is written and flushed by add() itself.
//
// Durability costs one sync of a file system, about as much for one file as
// for hundreds, so the files go through the syncs in a pipeline: each step()
// syncs the file systems of the files in the batch once, which makes the
// bytes of the files added before it durable, so they are put in place; and
// makes the names of the files put in place at the step before durable, so
// those are done. commit() finishes every file. A crash never leaves a torn
// file, and a file is durable in its place once a step or the commit gave its
// outcome. add() may be called from several threads; step() and commit() by
// one at a time.
class WriteBatch {
public:
    using Outcomes = std::vector<std::pair<std::size_t, WriteOutcome>>;

    WriteBatch();
    ~WriteBatch();  // files not yet placed are dropped and those paths stay as they were
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // A refusal or a failed write, or done: the file is in the batch under the
    // caller's key (also one written in place already, whose outcome the next
    // step gives as done).
    WriteOutcome add(std::size_t key, const std::string& path, std::span<const std::uint8_t> bytes);
    // The files in the batch: not yet durable in their place.
    std::size_t pending() const;
    // One sync of each file system of the batch: the outcomes of the files
    // now durable in their place and of those that failed, by key.
    Outcomes step();
    // Every file of the batch made durable in its place; the outcome of each,
    // by key.
    Outcomes commit();

private:
    struct Pending;
    using Files = std::vector<std::unique_ptr<Pending>>;
    // Syncs the file systems of the files and puts the added ones in place;
    // gives the outcomes of those that failed or were written in place, and
    // leaves in added the ones put in place.
    static Outcomes syncAndPlace(Files& added, const Files& placed);
    // Takes the files out of the batch for a step or the commit.
    void take(Files& added, Files& placed);
    // The outcomes given: those files have left the batch.
    Outcomes settle(Outcomes outcomes);

    mutable std::mutex mutex_;
    Files added_;            // written, bytes not yet known to be durable
    Files placed_;           // in place, names not yet known to be durable
    std::size_t count_ = 0;  // in the batch, also while a step has them
};

}  // namespace kelmorite
