// INI text parsing and editing, in one pass over the text.
#include "platform/system/ini_text.h"

#include <cctype>

namespace kelmorite {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One line of the text, by position: its content is [begin, stop), its line
// end [stop, next), empty for a last line without one.
struct Line {
    std::size_t begin = 0, stop = 0, next = 0;
};

// The line that begins at `at`, before the end of the text. A line ends at
// CR LF, at a lone LF or at a lone CR, for reading and writing alike, so that
// a key written is always the key read back.
Line lineAt(std::string_view text, std::size_t at)
{
    Line line{at, at, at};
    while (line.stop < text.size() && text[line.stop] != '\r' && text[line.stop] != '\n') ++line.stop;
    line.next = line.stop;
    if (line.next < text.size()) {
        const bool crLf = text[line.next] == '\r' && line.next + 1 < text.size() && text[line.next + 1] == '\n';
        line.next += crLf ? 2 : 1;
    }
    return line;
}

std::string_view contentOf(std::string_view text, const Line& line)
{
    return text.substr(line.begin, line.stop - line.begin);
}

// The section name of a header line, or nothing.
std::optional<std::string_view> sectionOf(std::string_view content)
{
    content = trim(content);
    if (content.size() >= 3 && content.substr(0, 3) == "\xEF\xBB\xBF") content = trim(content.substr(3));
    if (content.empty() || content.front() != '[') return std::nullopt;
    const auto close = content.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(content.substr(1, close - 1));
}

// The key of a key line, or nothing.
std::optional<std::string_view> keyOf(std::string_view content)
{
    const auto equals = content.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return trim(content.substr(0, equals));
}

struct Place {
    std::optional<Line> header;  // the section's header line
    std::optional<Line> key;     // the key's line in it
    Line lastOfSection;          // the section's last line that is not blank
};

// One pass over the text, each byte looked at a bounded number of times, and
// nothing kept but positions: time and memory stay linear in the text's size
// whatever its lines.
Place find(std::string_view text, std::string_view section, std::string_view key)
{
    Place place;
    for (std::size_t at = 0; at < text.size();) {
        const Line line = lineAt(text, at);
        at = line.next;
        if (line.stop == line.begin) continue;  // an empty line: neither a header nor a key, and blank
        const std::string_view content = contentOf(text, line);
        if (const auto name = sectionOf(content)) {
            if (place.header) break;  // the next section begins
            if (sameName(*name, section)) place.header = place.lastOfSection = line;
            continue;
        }
        if (!place.header) continue;
        if (!trim(content).empty()) place.lastOfSection = line;
        if (place.key) continue;
        if (const auto name = keyOf(content); name && sameName(*name, key)) place.key = line;
    }
    return place;
}

}  // namespace

std::optional<std::string> findIniValue(std::string_view text, std::string_view section, std::string_view key)
{
    const Place place = find(text, section, key);
    if (!place.key) return std::nullopt;
    const std::string_view content = contentOf(text, *place.key);
    std::string_view value = trim(content.substr(content.find('=') + 1));
    if (value.size() > kMaxIniValue) {
        value = value.substr(0, kMaxIniValue);
        // Never end inside a UTF-8 sequence.
        std::size_t cut = value.size();
        while (cut > 0 && (static_cast<unsigned char>(value[cut - 1]) & 0xC0) == 0x80) --cut;
        if (cut > 0 && static_cast<unsigned char>(value[cut - 1]) >= 0xC0) {
            const unsigned char lead = static_cast<unsigned char>(value[cut - 1]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (value.size() - (cut - 1) < length) value = value.substr(0, cut - 1);
        }
    }
    return std::string(value);
}

std::string withIniValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value)
{
    static constexpr std::string_view kNewLineEnd = "\r\n";
    const Place place = find(text, section, key);
    // The result is the text with one piece replaced or inserted, made in one
    // allocation of its exact size.
    std::string out;
    const auto appendKeyLine = [&] {
        out += key;
        out += '=';
        out += value;
        out += kNewLineEnd;
    };
    const std::size_t keyLineSize = key.size() + 1 + value.size() + kNewLineEnd.size();
    if (!place.header) {
        const bool endLastLine = !text.empty() && text.back() != '\n';
        out.reserve(text.size() + (endLastLine ? kNewLineEnd.size() : 0) + section.size() + 2 + kNewLineEnd.size() +
                    keyLineSize);
        out += text;
        if (endLastLine) out += kNewLineEnd;
        out += '[';
        out += section;
        out += ']';
        out += kNewLineEnd;
        appendKeyLine();
        return out;
    }
    if (place.key) {
        // The key keeps its own spelling and its line end.
        const Line& line = *place.key;
        const std::size_t afterEquals = line.begin + contentOf(text, line).find('=') + 1;
        const std::string_view end =
            line.next > line.stop ? text.substr(line.stop, line.next - line.stop) : kNewLineEnd;
        out.reserve(afterEquals + value.size() + end.size() + (text.size() - line.next));
        out += text.substr(0, afterEquals);
        out += value;
        out += end;
        out += text.substr(line.next);
        return out;
    }
    const Line& last = place.lastOfSection;
    const bool endLastLine = last.next == last.stop;
    out.reserve(text.size() + (endLastLine ? kNewLineEnd.size() : 0) + keyLineSize);
    out += text.substr(0, last.next);
    if (endLastLine) out += kNewLineEnd;
    appendKeyLine();
    out += text.substr(last.next);
    return out;
}

std::optional<std::int32_t> parseIniInteger(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(digit);
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    }
    if (base == 16) {
        // A hexadecimal number is a 32-bit pattern: $FFFFFFFF is -1.
        const auto pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(pattern)) : pattern;
    }
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) return std::nullopt;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

}  // namespace kelmorite
