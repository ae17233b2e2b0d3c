// The progress line the batch tool shows on a terminal.
#pragma once

#include <cstddef>
#include <iosfwd>

namespace kelmorite::cli {

// Writes "kelmorite-tile: DONE of TOTAL, RATE/s, TIME left" for done pictures of
// total after seconds of work. The rate is pictures a second (one decimal
// below 10, whole above); the time left is what the rest takes at that
// rate, as M:SS, or H:MM:SS from an hour. Before the first picture is done,
// or before any time has passed, the rate and time are not known and the
// line is the count alone. Takes no memory.
void writeProgressLine(std::ostream& out, std::size_t done, std::size_t total, double seconds);

}  // namespace kelmorite::cli
