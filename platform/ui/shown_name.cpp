// Names and messages as shown: UTF-8 decoded strictly, the rest escaped.
#include "platform/ui/shown_name.h"

#include "platform/system/shown_text.h"

#include <QChar>

namespace kelmorite::ui {
namespace {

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

constexpr ShownRule kNameRule{true, true, false, &isInvisible};
constexpr ShownRule kMessageRule{false, false, true, &isInvisible};

QString shown(std::string_view text, const ShownRule& rule)
{
    if (showsAsItIs(text, rule)) return QString::fromLatin1(text.data(), qsizetype(text.size()));
    QString out;
    out.reserve(qsizetype(text.size()));
    showText(text, rule,
             [&out](std::string_view piece) { out += QString::fromUtf8(piece.data(), qsizetype(piece.size())); });
    return out;
}

}  // namespace

QString shownName(std::string_view name) { return shown(name, kNameRule); }

QString shownMessage(std::string_view message) { return shown(message, kMessageRule); }

}  // namespace kelmorite::ui
