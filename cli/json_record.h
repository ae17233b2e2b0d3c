// The --json report of the batch tool: one JSON object per picture, on a
// line of its own.
#pragma once

#include <iosfwd>
#include <string_view>

namespace kelmorite::cli {

// What became of a picture: its tile made, left as it was (the run was told
// to skip it), or a failure.
enum class PictureStatus { Made, Skipped, Failed };

// Writes a JSON string of a name or a text of any bytes, quotes included. Valid
// UTF-8 stays as it is but for the quote and the backslash (\" and \\), the
// controls U+0000 to U+001F (\b, \t, \n, \f, \r, or \u00HH), DEL and the C1
// controls (\u007F to \u009F), and the line and paragraph separators
// (\u2028, \u2029). Each byte that is not part of valid UTF-8 becomes the
// lone surrogate \uDCHH (HH its value, 80 to FF), as Python's
// "surrogateescape" does, so that os.fsencode() of the decoded string gives
// the name's bytes again. Hex digits are upper case.
void writeJsonString(std::ostream& out, std::string_view text);

// Writes {"source": ..., "tile": ..., "status": "made"|"skipped"|"failed",
// "error": ...} and a line end, piece by piece (no memory taken). tile is
// null when the picture has no tile name (a name too long to be a path),
// error is null unless it failed.
void writeJsonRecord(std::ostream& out, std::string_view source, std::string_view tile, PictureStatus status,
                     std::string_view error);

}  // namespace kelmorite::cli
