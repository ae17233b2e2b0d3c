// Names and messages as shown: UTF-8 decoded strictly, the rest escaped.
#include "platform/ui/shown_name.h"

#include <QChar>

#include <algorithm>
#include <cstddef>

namespace kelmorite::ui {
namespace {

enum class Mode { Name, Message };

// The character of the valid UTF-8 sequence that starts at text[at], and its
// length in bytes; length 0 when no valid sequence starts there (shortest
// form only, no surrogates, nothing beyond U+10FFFF).
struct Decoded {
    char32_t code;
    std::size_t length;
};

Decoded decodeAt(std::string_view text, std::size_t at)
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

// Characters that draw nothing, or draw a blank that looks like a space.
bool isInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    case QChar::Separator_Space: return c != U' ';
    default: break;
    }
    // The default-ignorable code points outside the format characters, and
    // the blank braille pattern.
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) ||
           c == 0x2800 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xE0000 && c <= 0xE0FFF);
}

void appendHex(QString& out, char32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += QChar(kDigits[(value >> shift) & 0xFu]);
}

void appendByte(QString& out, unsigned char byte)
{
    out += QStringLiteral("\\x");
    appendHex(out, byte, 2);
}

void appendCodePoint(QString& out, char32_t c)
{
    out += QStringLiteral("\\u{");
    appendHex(out, c, c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4);
    out += QChar(u'}');
}

void appendCharacter(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// Printable ASCII that shows as it is in the mode: most names and messages.
bool isPlain(std::string_view text, Mode mode)
{
    const bool plain = std::all_of(text.begin(), text.end(), [mode](char c) {
        return (c >= ' ' && c <= '~' && (mode == Mode::Message || c != '\\')) || (mode == Mode::Message && c == '\n');
    });
    return plain && (mode == Mode::Message || text.empty() || (text.front() != ' ' && text.back() != ' '));
}

QString shown(std::string_view text, Mode mode)
{
    if (isPlain(text, mode)) return QString::fromLatin1(text.data(), qsizetype(text.size()));
    QString out;
    out.reserve(qsizetype(text.size()));
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decodeAt(text, at);
        if (d.length == 0) {
            appendByte(out, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char32_t c = d.code;
        const bool edge = at == 0 || at + 1 == text.size();
        if (c == U'\\' && mode == Mode::Name) {
            out += QStringLiteral("\\\\");
        } else if (c == U'\n' && mode == Mode::Message) {
            out += QChar(u'\n');
        } else if (c == U'\r' && mode == Mode::Message && at + 1 < text.size() && text[at + 1] == '\n') {
            out += QStringLiteral("\r\n");
            ++at;
        } else if (c == U'\t' || c == U'\n' || c == U'\r') {
            out += QChar(u'\\');
            out += QChar(c == U'\t' ? u't' : c == U'\n' ? u'n' : u'r');
        } else if (c < 0x20 || c == 0x7F) {
            appendByte(out, static_cast<unsigned char>(c));
        } else if (c == U' ' && edge && mode == Mode::Name) {
            appendByte(out, ' ');
        } else if ((c >= 0x80 && c <= 0x9F) || isInvisible(c)) {
            appendCodePoint(out, c);
        } else {
            appendCharacter(out, c);
        }
        at += d.length;
    }
    return out;
}

}  // namespace

QString shownName(std::string_view name) { return shown(name, Mode::Name); }

QString shownMessage(std::string_view message) { return shown(message, Mode::Message); }

}  // namespace kelmorite::ui
