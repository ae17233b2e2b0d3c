// Names and messages as the report shows them: UTF-8 decoded strictly, the
// rest escaped.
#include "cli/shown_text.h"

#include "platform/system/shown_text.h"

#include <ostream>

namespace kelmorite::cli {
namespace {

// The characters that draw nothing and can reorder or break a line on a
// terminal (the window escapes more: it knows every character's category).
bool isInvisible(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Report lines are one line each: no line break is kept.
constexpr ShownRule kNameRule{true, true, false, &isInvisible};
constexpr ShownRule kMessageRule{false, false, false, &isInvisible};

void writeShown(std::ostream& out, std::string_view text, const ShownRule& rule)
{
    showText(text, rule, [&out](std::string_view piece) { out << piece; });
}

}  // namespace

void writeShownName(std::ostream& out, std::string_view name) { writeShown(out, name, kNameRule); }

void writeShownMessage(std::ostream& out, std::string_view message) { writeShown(out, message, kMessageRule); }

}  // namespace kelmorite::cli
