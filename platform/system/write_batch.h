// Many files written as writeFileSafely writes one, made durable together.
#pragma once

#include "platform/system/file_releaser.h"
#include "platform/system/write_outcome.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace kelmorite {

// add() stages each file at once (see StagedWrite); a file that must be
// written in place is written and flushed by add() itself.
//
// Durability costs one sync of a file system, about as much for one file as
// for hundreds, so the files go through the syncs in a pipeline: each step()
// syncs the file systems of the files in the batch once, which makes the
// bytes of the files added before it durable, so they are put in place; and
// makes the names of the files put in place at the step before durable, so
// those are done. commit() finishes every file with two syncs: bytes, then
// names. A crash never leaves a torn file.
//
// A file is given as done only once it is durable in its place. Linux
// reports a failed write-back once to each descriptor open when it failed,
// and a later sync that succeeds does not bring the lost data back. So each
// file system is synced through a descriptor opened before any byte of the
// batch was written there, which sees every failure since; when a sync fails,
// every file whose bytes were written before it is flushed on its own (its
// own descriptor, opened before its bytes were written, tells whether they
// were lost), also a file added to the batch only after that sync, and the
// files whose names it covered fail. add() may be called from several
// threads; step() and commit() by one at a time.
class WriteBatch {
public:
    using Outcomes = std::vector<std::pair<std::size_t, WriteOutcome>>;

    // keepExisting: no file of the batch ever replaces or rewrites one that
    // is there, also one that appears while the batch works: the new file is
    // only ever linked under a free name, and a path that holds a file fails
    // with EEXIST (Stage::Create), touching nothing. mostReleasing: how many
    // replaced files the batch may hold open at once while they are freed on
    // threads of their own (FileReleaser), beside the files it holds for
    // itself; 0: every rename frees the file it replaces.
    explicit WriteBatch(bool keepExisting = false, std::size_t mostReleasing = 0);

    // Whether an outcome of add() or of a step says that a file found under
    // the name was kept (keepExisting): nothing was written, and that is no
    // failure of the write.
    bool keptExisting(const WriteOutcome& outcome) const
    {
        return keepExisting_ && outcome.stage == WriteOutcome::Stage::Create && outcome.error == EEXIST &&
               outcome.stray.empty();
    }
    ~WriteBatch();  // files not yet placed are dropped and those paths stay as they were
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // A refusal or a failed write, or done: the file is in the batch under the
    // caller's key (also one written in place already, whose outcome the next
    // step gives as done).
    WriteOutcome add(std::size_t key, const std::string& path, std::span<const std::uint8_t> bytes);
    // The files in the batch: not yet given by a step or the commit.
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
    // A file system of the batch: the descriptor it is synced through, and
    // the number of the last of its syncs that failed (0: none).
    struct FileSystem {
        int fd = -1;
        std::uint64_t lastFailed = 0;
    };

    // Before a file's bytes are written: its file system known to the batch,
    // and the number of syncs begun so far.
    SystemResult beforeWriting(int fd, dev_t device, const std::string& directory, std::uint64_t& syncsBefore);
    // One sync of each of the file systems; the result of each.
    std::map<dev_t, SystemResult> sync(const std::set<dev_t>& devices);
    // Syncs the file systems of the files and puts the added ones in place;
    // gives the outcomes of those that failed, of those written in place, and
    // of the placed ones (done, or failed where the sync of their names
    // failed); leaves in added the ones put in place now.
    Outcomes syncAndPlace(Files& added, Files& placed);
    // Takes the files out of the batch for a step or the commit.
    void take(Files& added, Files& placed);
    // The outcomes given: those files have left the batch.
    Outcomes settle(Outcomes outcomes);

    mutable std::mutex mutex_;
    Files added_;            // written, bytes not yet known to be durable
    Files placed_;           // in place, names not yet known to be durable
    std::size_t count_ = 0;  // in the batch, also while a step has them
    std::map<dev_t, FileSystem> fileSystems_;
    std::uint64_t syncsBegun_ = 0;
    const bool keepExisting_;
    // Last, so that it ends first: every file it holds closed.
    FileReleaser releaser_;
};

}  // namespace kelmorite
