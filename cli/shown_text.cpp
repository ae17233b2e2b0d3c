// Names and messages as the report shows them: UTF-8 decoded strictly, the
// rest escaped.
#include "cli/shown_text.h"

#include <algorithm>
#include <ostream>

namespace kelmorite::cli {
namespace {

enum class Mode { Name, Message };

// The characters that draw nothing and can reorder or break a line on a
// terminal (the window escapes more: it knows every character's category).
bool isInvisible(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void appendHex(std::ostream& out, char32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out << kDigits[(value >> shift) & 0xFu];
}

void appendByte(std::ostream& out, unsigned char byte)
{
    out << "\\x";
    appendHex(out, byte, 2);
}

void appendCodePoint(std::ostream& out, char32_t c)
{
    out << "\\u{";
    appendHex(out, c, 4);
    out << '}';
}

// Printable ASCII that shows as it is in the mode: most names and messages.
bool isPlain(std::string_view text, Mode mode)
{
    const bool plain = std::all_of(text.begin(), text.end(), [mode](char c) {
        return c >= ' ' && c <= '~' && (mode == Mode::Message || c != '\\');
    });
    return plain && (mode == Mode::Message || text.empty() || (text.front() != ' ' && text.back() != ' '));
}

void writeShown(std::ostream& out, std::string_view text, Mode mode)
{
    if (isPlain(text, mode)) {
        out << text;
        return;
    }
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character d = decodeUtf8At(text, at);
        if (d.length == 0) {
            appendByte(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char32_t c = d.code;
        const bool edge = at == 0 || at + 1 == text.size();
        if (c == U'\\' && mode == Mode::Name) {
            out << "\\\\";
        } else if (c == U'\t' || c == U'\n' || c == U'\r') {
            out << '\\' << (c == U'\t' ? 't' : c == U'\n' ? 'n' : 'r');
        } else if (c < 0x20 || c == 0x7F) {
            appendByte(out, static_cast<unsigned char>(c));
        } else if (c == U' ' && edge && mode == Mode::Name) {
            appendByte(out, ' ');
        } else if ((c >= 0x80 && c <= 0x9F) || isInvisible(c)) {
            appendCodePoint(out, c);
        } else {
            out << text.substr(at, d.length);
        }
        at += d.length;
    }
}

}  // namespace

Utf8Character decodeUtf8At(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;   // overlong below
        if (lead == 0xED) high = 0x9F;  // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;   // overlong below
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF above
    } else {
        return {0, 0};
    }
    if (text.size() - at < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {0, 0};
        code = code << 6 | (next & 0x3Fu);
    }
    return {code, length};
}

void writeShownName(std::ostream& out, std::string_view name) { writeShown(out, name, Mode::Name); }

void writeShownMessage(std::ostream& out, std::string_view message) { writeShown(out, message, Mode::Message); }

}  // namespace kelmorite::cli
