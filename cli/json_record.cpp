// One JSON object per picture, names escaped so that any bytes survive.
#include "cli/json_record.h"

#include "platform/system/shown_text.h"

#include <ostream>

namespace kelmorite::cli {
namespace {

void appendEscape(std::ostream& out, char32_t unit)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out << "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out << kDigits[(unit >> shift) & 0xFu];
}

// Failed leaves the switch and falls to the return after it, so a value outside the three also
// reads "failed".
const char* statusText(PictureStatus status)
{
    switch (status) {
    case PictureStatus::Made: return "made";
    case PictureStatus::Skipped: return "skipped";
    case PictureStatus::Failed: break;
    }
    return "failed";
}

}  // namespace

void writeJsonString(std::ostream& out, std::string_view text)
{
    out << '"';
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character d = decodeUtf8At(text, at);
        if (d.length == 0) {
            appendEscape(out, 0xDC00 | static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const char32_t c = d.code;
        switch (c) {
        case U'"': out << "\\\""; break;
        case U'\\': out << "\\\\"; break;
        case U'\b': out << "\\b"; break;
        case U'\t': out << "\\t"; break;
        case U'\n': out << "\\n"; break;
        case U'\f': out << "\\f"; break;
        case U'\r': out << "\\r"; break;
        default:
            // Every other character is copied as its own bytes from text, not encoded again.
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
                appendEscape(out, c);
            else
                out << text.substr(at, d.length);
        }
        at += d.length;
    }
    out << '"';
}

void writeJsonRecord(std::ostream& out, std::string_view source, std::string_view tile, PictureStatus status,
                     std::string_view error)
{
    out << "{\"source\": ";
    writeJsonString(out, source);
    out << ", \"tile\": ";
    // An empty tile name is written as null, not as "".
    if (tile.empty())
        out << "null";
    else
        writeJsonString(out, tile);
    out << ", \"status\": \"" << statusText(status) << "\", \"error\": ";
    // The error text is written only for a failure; for made or skipped it is null even when error
    // holds text.
    if (status == PictureStatus::Failed)
        writeJsonString(out, error);
    else
        out << "null";
    out << "}\n";
}

}  // namespace kelmorite::cli
