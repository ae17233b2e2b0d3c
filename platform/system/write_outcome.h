// What a file write gives: done, or where it stopped and why.
#pragma once

#include <string>

namespace kelmorite {

// The one result of the write path (safe_write, write_batch): the layers
// above turn it into the user's text.
struct WriteOutcome {
    enum class Stage {
        Done,     // the file holds the new bytes, durable in its place
        Create,   // the file could not be created or may not be written: nothing changed
        Write,    // writing or flushing the new bytes failed: the file holds its old bytes
        Damaged,  // a write in place failed and its old bytes could not be put back
    };
    Stage stage = Stage::Done;
    int error = 0;      // the system's error number, when not done
    std::string stray;  // a temporary file that could not be removed, "" when none

    // The file holds the new bytes and nothing was left behind.
    bool done() const { return stage == Stage::Done && stray.empty(); }
};

inline WriteOutcome writeFailed(WriteOutcome::Stage stage, int error) { return WriteOutcome{stage, error, {}}; }

}  // namespace kelmorite
