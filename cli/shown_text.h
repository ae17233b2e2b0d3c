// Names and messages of the batch tool's report as plain text: one line per
// picture and readable on a terminal, whatever bytes a name holds. Linux
// allows any bytes in a name but "/" and NUL: line breaks, control
// characters and bytes that are not UTF-8 among them.
#pragma once

#include <iosfwd>
#include <string_view>

namespace kelmorite::cli {

// Writes a name (any bytes) as a report line shows it, escaped as `ls` does and as
// the window shows names, so that the line stays one line and two different
// names never give the same text:
//
//   - Valid UTF-8 shows as it is, but for the characters below.
//   - A backslash shows as \\ , so that every other backslash starts an
//     escape.
//   - Each byte that is not part of valid UTF-8 shows as \xHH (80 to FF).
//   - Tab, line feed and carriage return show as \t, \n and \r; the other C0
//     controls and DEL as \xHH (00 to 7F); the C1 controls (U+0080 to
//     U+009F) as \u{0080} to \u{009F}.
//   - The characters that draw nothing and reorder or break a terminal line
//     show as \u{HHHH}: zero-width space, joiners and marks (U+200B to
//     U+200F), line and paragraph separators, bidi embeddings, overrides and
//     isolates (U+202A to U+202E, U+2066 to U+2069), the byte order mark.
//   - A space that begins or ends the name shows as \x20.
//
// Hex digits are upper case. A name of printable ASCII without a backslash
// or an edge space shows unchanged. Writes piece by piece: no memory taken.
void writeShownName(std::ostream& out, std::string_view name);

// Writes a message that may hold names (an error's text) on one line:
// escaped as above, but a backslash and spaces show as they are.
void writeShownMessage(std::ostream& out, std::string_view message);

}  // namespace kelmorite::cli
