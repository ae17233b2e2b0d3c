// One file's write in two halves: its new content staged beside it, then put
// in place. Whole writes (safe_write) and writes made durable together
// (write_batch) are both made of it.
#pragma once

#include "platform/system/file_releaser.h"
#include "platform/system/temporary_file.h"
#include "platform/system/write_outcome.h"
#include "platform/system/write_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <sys/types.h>

namespace kelmorite {

class StagedWrite {
public:
    // Plans the write by the rules of write_rules.h and stages the bytes. A
    // path that may not be written is refused (Stage::Create). A file that
    // must be written in place is written and flushed at once, and nothing is
    // staged (staged stays empty, the outcome is done). Otherwise the bytes go
    // to a new temporary file in the target's directory, not yet flushed, with
    // the old file's permission bits, owner and group. beforeWriting, when
    // given, is called with the temporary file, its file system and its
    // directory once the file is made and before any byte is written; a
    // failure it gives fails the write. keepExisting: a path that holds a
    // file is refused with EEXIST (Stage::Create), here and at place(), so
    // the write only ever makes a new file.
    using BeforeWriting = std::function<SystemResult(int fd, dev_t device, const std::string& directory)>;
    static WriteOutcome stage(const std::string& path, std::span<const std::uint8_t> bytes,
                              std::optional<StagedWrite>& staged, const BeforeWriting& beforeWriting = {},
                              bool keepExisting = false);

    StagedWrite(StagedWrite&&) noexcept = default;
    StagedWrite& operator=(StagedWrite&&) = delete;

    // The temporary file, for flushing it or its file system.
    int fd() const { return temporary_.fd(); }
    // The file system it lies on.
    dev_t device() const { return device_; }
    // The path that gets the bytes (links followed).
    const std::string& target() const { return target_.path; }

    // Puts the flushed bytes in place. What the target holds is inspected
    // again first: a file made read-only since is refused, one given new
    // bits, owner or group passes them on, one that must now be written in
    // place is written in place (the bytes read back from the temporary
    // file). A new file is linked under its name; one that appears there
    // meanwhile (another process writing the same path) is looked at again
    // and treated as one that stood there. An existing one is replaced in
    // one step; with a releaser, the file replaced is held open across the
    // rename, so that it is freed when the releaser closes it rather than
    // within the rename (see FileReleaser). Nothing changes on failure.
    WriteOutcome place(FileReleaser* releaser = nullptr);

    // Closes the temporary file and removes its name if it still has one;
    // gives the outcome, with a name that could not be removed added as its
    // stray file.
    WriteOutcome finish(WriteOutcome outcome);

private:
    StagedWrite(WriteTarget target, TemporaryFile temporary, dev_t device);
    // The bytes of the temporary file, written where the target stands.
    WriteOutcome placeInPlace();

    WriteTarget target_;
    TemporaryFile temporary_;
    dev_t device_ = 0;
    // The attributes the temporary file was given: the target's at staging.
    std::optional<struct stat> takenOver_;
    bool keepExisting_ = false;
};

}  // namespace kelmorite
