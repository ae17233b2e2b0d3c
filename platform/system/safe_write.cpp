// A whole-file write: staged, flushed, put in place, its name made durable.
#include "platform/system/safe_write.h"

#include "platform/system/file_sync.h"
#include "platform/system/staged_write.h"

#include <optional>

#include <unistd.h>

namespace kelmorite {

WriteOutcome writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::optional<StagedWrite> staged;
    // Refused, failed, or written in place already.
    if (WriteOutcome outcome = StagedWrite::stage(path, bytes, staged); !staged) return outcome;
    if (const SystemResult flushed = systemCall(::fsync(staged->fd()) == 0); !flushed.ok())
        return staged->finish(writeFailed(WriteOutcome::Stage::Write, flushed));
    if (WriteOutcome placed = staged->place(); !placed.done()) return staged->finish(placed);
    return staged->finish(
        writeDoneOr(WriteOutcome::Stage::Write, syncDirectory(directoryOf(staged->target()), staged->fd())));
}

}  // namespace kelmorite
