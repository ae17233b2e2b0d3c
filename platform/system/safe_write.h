// Writing a file's whole content so that a failure never leaves a torn file
// and nothing the user had is changed but the content.
#pragma once

#include "platform/system/write_outcome.h"

#include <cstdint>
#include <span>
#include <string>

namespace kelmorite {

// Gives the file at path the bytes as its whole content, durably: when it is
// done, the bytes and the name are on disk.
//
// A new file, or one that may be replaced, is written to a temporary file in
// the same directory, flushed and put in place in one step, so that the path
// holds either its old content or the whole new one. Where the rules of
// write_rules.h say so (other hard links, an access list, an owner or group
// that cannot be kept, a directory that refuses new files) the file is
// written where it stands instead, its old bytes put back on failure. Links
// are followed only where the kernel's protected_symlinks rule would follow
// them; directories and read-only files are never written.
//
// On failure the path holds what it held before (Stage::Create or Write,
// with the system's error number) and no temporary file is left behind; a
// temporary file that could not be removed is named in the outcome's stray.
// Only a write in place whose old bytes could not be put back gives
// Stage::Damaged.
WriteOutcome writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace kelmorite
