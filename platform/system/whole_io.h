// Whole reads and writes at a position of an open file, continued past
// short transfers and interruptions.
#pragma once

#include "platform/system/system_result.h"

#include <cstdint>
#include <span>

#include <sys/types.h>

namespace kelmorite {

// Writes all the bytes at the offset. A write that transfers nothing is EIO.
SystemResult writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset);

// Fills the bytes from the offset; EIO when the file ends first (it changed
// while it was read).
SystemResult readAllAt(int fd, std::span<std::uint8_t> bytes, off_t offset);

}  // namespace kelmorite
