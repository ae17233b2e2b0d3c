// What a file write gives: done, or where it stopped and why.
#pragma once

#include "platform/system/system_result.h"

#include <string>

namespace kelmorite {

// The result of the write path (safe_write, write_batch): a SystemResult that
// also tells the stage the write stopped at and a temporary file left behind.
// The layers above turn it into the user's text.
struct [[nodiscard]] WriteOutcome : SystemResult {
    enum class Stage {
        Done,     // the file holds the new bytes, durable in its place
        Create,   // the file could not be created or may not be written: nothing changed
        Write,    // writing or flushing the new bytes failed: the file holds its old bytes
        Damaged,  // a write in place failed and its old bytes could not be put back
    };
    Stage stage = Stage::Done;
    std::string stray;  // a temporary file that could not be removed, "" when none

    // The file holds the new bytes and nothing was left behind.
    bool done() const { return stage == Stage::Done && stray.empty(); }
};

inline WriteOutcome writeFailed(WriteOutcome::Stage stage, SystemResult failed)
{
    return WriteOutcome{failed, stage, {}};
}

// Done, or the failed result at the stage.
inline WriteOutcome writeDoneOr(WriteOutcome::Stage stage, SystemResult result)
{
    return result.ok() ? WriteOutcome{} : writeFailed(stage, result);
}

}  // namespace kelmorite
