// Many files written as writeFileSafely writes one, made durable together.
#pragma once

#include "platform/system/write_outcome.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kelmorite {

// add() stages each file at once (see StagedWrite); a file that must be
// written in place is written and flushed by add() itself.
//
// Durability costs one sync of a file system, about as much for one file as
// for hundreds, so the files go through the syncs in a pipeline: each step()
// syncs the file systems of the files in the batch once, which makes the
// bytes of the files added before it durable, so they are put in place; and
// makes the names of the files put in place at the step before durable, so
// those are done. commit() finishes every file. A crash never leaves a torn
// file. A file is given as done only once it is durable in its place: where a
// sync fails, the files whose bytes it covered are flushed one by one (each
// file's own flush reports whether its bytes were lost), and the files whose
// names it covered fail (a later flush of their directory would not report
// names the failed sync lost). add() may be called from several threads;
// step() and commit() by one at a time.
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
    // Syncs the file systems of the files and puts the added ones in place;
    // gives the outcomes of those that failed, of those written in place, and
    // of the placed ones (done, or failed where the sync of their names
    // failed); leaves in added the ones put in place now.
    static Outcomes syncAndPlace(Files& added, Files& placed);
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
