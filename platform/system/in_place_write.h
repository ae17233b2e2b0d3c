// Writing a file where it stands, undone when it fails.
#pragma once

#include "platform/system/write_outcome.h"

#include <cstdint>
#include <span>
#include <string>

namespace kelmorite {

// The largest file written in place: its old bytes are held in memory to put
// them back. Tiles and settings files are far smaller.
inline constexpr std::uint64_t kMostInPlaceBytes = std::uint64_t(64) << 20;

// Gives the regular file at path (not a link) the bytes as its content,
// keeping its inode, its other names, owner, group and access list.
//
// Its old bytes are read first and its new size reserved, so that a full
// disk or a size limit fails before anything changes (Stage::Write). Any
// failure once the first old byte may have changed puts the old bytes back
// and flushes them (Stage::Write: the file is as it was); only when even that
// fails is the outcome Stage::Damaged. The new bytes are flushed before it
// returns. A termination signal waits until the file is whole again.
//
// Refused (Stage::Create) when the file cannot be opened for reading and
// writing, is not a regular file, grants no write access at all, or is larger
// than kMostInPlaceBytes (EFBIG).
WriteOutcome writeInPlace(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace kelmorite
