// How the bytes of a name or a message become text a person can read. Linux
// allows any bytes in a name but "/" and NUL, so a name may hold bytes that
// are not UTF-8, line breaks, or characters that draw nothing; shown as they
// are, two different names could look the same or a line could break. The
// window and the batch tool's report show names by this one rule, each with
// the characters it knows to draw nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kelmorite {

// The character of the valid UTF-8 sequence that starts at text[at], and its
// length in bytes; length 0 when no valid sequence starts there (shortest
// form only, no surrogates, nothing beyond U+10FFFF).
struct Utf8Character {
    char32_t code;
    std::size_t length;
};
Utf8Character decodeUtf8At(std::string_view text, std::size_t at);

// What is escaped, as `ls` escapes names:
//   - Valid UTF-8 shows as it is, but for the characters below.
//   - Each byte that is not part of valid UTF-8 shows as \xHH (80 to FF).
//   - Tab, line feed and carriage return show as \t, \n and \r; the other C0
//     controls and DEL as \xHH (00 to 7F); the C1 controls (U+0080 to
//     U+009F) as \u{0080} to \u{009F}.
//   - A character that invisible() names shows as \u{HHHH} (four to six hex
//     digits).
//   - For a name (escapeBackslash, escapeEdgeSpaces), a backslash shows as
//     \\, so that every other backslash starts an escape and the text reads
//     back as the name's bytes: two names never share a text; and a space
//     that begins or ends it as \x20.
//   - For a message in a box (keepLineBreaks), a line feed or a carriage
//     return and line feed stay: they are the program's own between a message
//     and its reason.
// Hex digits are upper case.
struct ShownRule {
    bool escapeBackslash;
    bool escapeEdgeSpaces;
    bool keepLineBreaks;
    bool (*invisible)(char32_t);
};

// Printable ASCII that shows as it is under the rule: most names and messages.
bool showsAsItIs(std::string_view text, const ShownRule& rule);

// The escape of one byte (\xHH) or one character (\u{HHHH}), in a buffer of
// its own: no memory is taken, so a report can be written when none is left.
struct Escape {
    char text[12];
    std::size_t size;
    std::string_view view() const { return {text, size}; }
};
Escape byteEscape(unsigned char byte);
Escape characterEscape(char32_t c);

// Gives the shown text of text to out (a callable taking std::string_view),
// piece by piece in UTF-8.
template <typename Out>
void showText(std::string_view text, const ShownRule& rule, Out&& out)
{
    if (showsAsItIs(text, rule)) {
        out(text);
        return;
    }
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character d = decodeUtf8At(text, at);
        if (d.length == 0) {
            out(byteEscape(static_cast<unsigned char>(text[at])).view());
            ++at;
            continue;
        }
        const char32_t c = d.code;
        const bool edge = at == 0 || at + 1 == text.size();
        if (c == U'\\' && rule.escapeBackslash) {
            out("\\\\");
        } else if (c == U'\n' && rule.keepLineBreaks) {
            out("\n");
        } else if (c == U'\r' && rule.keepLineBreaks && at + 1 < text.size() && text[at + 1] == '\n') {
            out("\r\n");
            ++at;
        } else if (c == U'\t' || c == U'\n' || c == U'\r') {
            out(c == U'\t' ? "\\t" : c == U'\n' ? "\\n" : "\\r");
        } else if (c < 0x20 || c == 0x7F) {
            out(byteEscape(static_cast<unsigned char>(c)).view());
        } else if (c == U' ' && edge && rule.escapeEdgeSpaces) {
            out(byteEscape(' ').view());
        } else if ((c >= 0x80 && c <= 0x9F) || rule.invisible(c)) {
            out(characterEscape(c).view());
        } else {
            out(text.substr(at, d.length));
        }
        at += d.length;
    }
}

}  // namespace kelmorite
