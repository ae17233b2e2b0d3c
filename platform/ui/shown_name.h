// How the bytes of a file name, a path or a message become the text on
// screen. Linux allows any bytes in a name but "/" and NUL, so a name may
// hold bytes that are not UTF-8, line breaks, or characters that draw
// nothing; shown as they are, two different names could look the same.
#pragma once

#include <QString>

#include <string_view>

namespace kelmorite::ui {

// The text a list or the drive box shows for a name (any bytes), as `ls`
// escapes names: readable, and one to one, so that two different names
// never give the same text.
//
//   - Valid UTF-8 shows as it is, but for the characters below.
//   - A backslash shows as \\ , so that every other backslash starts an
//     escape.
//   - Each byte that is not part of valid UTF-8 (a stray continuation byte,
//     a cut or overlong sequence, a surrogate, beyond U+10FFFF) shows as
//     \xHH: HH is 80 to FF.
//   - Control characters: tab, line feed and carriage return as \t, \n and
//     \r; the other C0 controls and DEL as \xHH (00 to 7F); the C1 controls
//     (U+0080 to U+009F, valid UTF-8) as \u{0080} to \u{009F}.
//   - Characters that draw nothing or look like a plain space show as
//     \u{HHHH} (four to six hex digits): format characters (bidi marks,
//     embeddings, overrides and isolates, zero-width space and joiners, the
//     byte order mark, soft hyphen, tags), the other default-ignorable code
//     points (variation selectors, Hangul fillers, combining grapheme
//     joiner), line and paragraph separators, every space but U+0020 (no-
//     break, en, em, ideographic, ...), the blank braille pattern, private
//     use and unassigned code points (noncharacters among them).
//   - A space that begins or ends the name shows as \x20.
//
// Hex digits are upper case. Reading the text back (\\, \t, \n, \r, \xHH as
// that byte, \u{...} as that character in UTF-8, anything else as its UTF-8)
// gives the name's bytes again, which is why no two names share a text.
// Look-alike letters of different scripts stay as they are.
QString shownName(std::string_view name);

// The text a message box shows for a message that may hold paths: bytes that
// are not part of valid UTF-8, control characters and the characters that
// draw nothing are escaped as above, but a backslash and spaces show as they
// are, and so do the line breaks between a message and its reason (a line
// feed, or a carriage return and line feed). A valid UTF-8 message of
// printable text and those line breaks shows unchanged.
QString shownMessage(std::string_view message);

}  // namespace kelmorite::ui
