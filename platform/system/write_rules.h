// The rules of writing a file: which links are followed, what is never
// written, and when a file is written where it stands instead of replaced.
//
// - A file is replaced: its new content goes to a temporary file beside it,
//   which then takes its name in one step, with the old file's permission
//   bits, owner and group.
// - It is written in place (its inode kept) only where replacing would change
//   what the user had or is not possible: it has other hard links (they would
//   keep the old content), an access list (it would not pass to the new
//   file), an owner or group the new file cannot be given, or its directory
//   refuses new files. Any other failure to make the temporary file is that
//   write's failure and touches nothing.
// - Links at the end of the path are followed, so the link stays and its
//   file gets the content, but only where the kernel's protected_symlinks
//   rule would follow them: in a sticky, world-writable directory (/tmp) only
//   a link of this user or of the directory's owner. A link planted by
//   someone else there is refused ("Permission denied"), so no other user
//   can point a write at a file of ours. A link whose file is gone is refused.
// - A directory, and a file whose permission bits grant no write access at
//   all (read-only, also for root), are never written.
// - The same decision is taken again just before the new file is put in
//   place, on what is there at that moment: a file made read-only meanwhile
//   is refused, one given new bits, owner or group passes them on (a mode is
//   never widened), one linked meanwhile is written in place.
#pragma once

#include "platform/system/paths.h"
#include "platform/system/write_outcome.h"

#include <string>

#include <sys/stat.h>

namespace kelmorite {

// What a path about to be written holds, and how it is written.
struct WriteTarget {
    enum class Way {
        New,      // nothing there: the new file is linked under the name
        Replace,  // the new file takes the old one's place in one step
        InPlace,  // the old file is written where it stands
    };
    std::string path;  // the path given, with the links at its end followed
    Way way = Way::New;
    struct stat existing {};  // what is there, unless New
};

// The target of a write to the path, or the refusal (Stage::Create and the
// reason) of a path that may not be written.
WriteOutcome inspectTarget(const std::string& path, WriteTarget& target);

// The decision taken again on what target.path holds now (it is not followed
// again: a link put there since is replaced, not written through).
WriteOutcome reinspectTarget(WriteTarget& target);

// Whether the failure to make a new file in the target's directory means
// that the directory refuses new files: then an existing regular file is
// written in place instead.
bool refusesNewFiles(SystemResult failed);

// How taking over the old file's attributes went: the failure of the call
// that failed, if one did.
struct TakeOver : SystemResult {
    bool ownerRefused = false;  // fchown refused: the owner or group cannot be kept
};

// Gives the new file the permission bits, owner and group of the one it
// replaces. Where the owner or group cannot be kept (another user's file, a
// group this user is not in), an existing regular file is written in place
// instead; any other failure is the write's.
TakeOver takeOver(int fd, const struct stat& existing);

}  // namespace kelmorite
