// Names and messages as shown: UTF-8 decoded strictly, the rest escaped.
#include "platform/system/shown_text.h"

namespace kelmorite {
namespace {

void putHex(Escape& escape, char32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        escape.text[escape.size++] = kDigits[(value >> shift) & 0xFu];
}

void put(Escape& escape, std::string_view text)
{
    for (const char c : text) escape.text[escape.size++] = c;
}

}  // namespace

Utf8Character decodeUtf8At(std::string_view text, std::size_t at)
{
    // The cast makes bytes above 0x7F compare as 0x80 to 0xFF, not as negative values.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    // Only the second byte's range depends on the lead byte; the later ones are always 80 to BF.
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // C0 and C1 are left out because any two-byte sequence they start would be overlong.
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
        // Continuation bytes (80 to BF) and F5 to FF never start a sequence.
        return {0, 0};
    }
    // A sequence cut off by the end of the text is invalid.
    if (text.size() - at < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {0, 0};
        // For E2 82 AC: code starts at 2, becomes 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
        code = code << 6 | (next & 0x3Fu);
    }
    return {code, length};
}

bool showsAsItIs(std::string_view text, const ShownRule& rule)
{
    const bool plain = std::all_of(text.begin(), text.end(), [&rule](char c) {
        return (c >= ' ' && c <= '~' && (!rule.escapeBackslash || c != '\\')) || (rule.keepLineBreaks && c == '\n');
    });
    // Edge spaces are checked only when the rule asks; empty text always shows as it is.
    return plain && (!rule.escapeEdgeSpaces || text.empty() || (text.front() != ' ' && text.back() != ' '));
}

Escape byteEscape(unsigned char byte)
{
    Escape escape{{}, 0};
    put(escape, "\\x");
    putHex(escape, byte, 2);
    return escape;
}

Escape characterEscape(char32_t c)
{
    Escape escape{{}, 0};
    put(escape, "\\u{");
    putHex(escape, c, c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4);
    put(escape, "}");
    return escape;
}

}  // namespace kelmorite
