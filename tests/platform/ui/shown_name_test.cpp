// Names and messages as shown: the escapes, and that the text of a name gives
// its bytes back, so that no two names show alike.
#include "platform/ui/shown_name.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace kelmorite::ui {
namespace {

// Reads a name's text back into bytes as the escapes are documented: \\,
// \t, \n, \r, \xHH, \u{H...}, anything else as its UTF-8. Gives "<bad>" for
// a backslash that starts no escape.
std::string readBack(const QString& text)
{
    // The bytes read back so far. The loop appends to them and returns them whole only if every
    // backslash starts a known escape.
    std::string bytes;
    const std::u32string chars = text.toStdU32String();
    // Appends one code point as UTF-8 by way of QString.
    auto utf8 = [&](char32_t c) { bytes += QString::fromStdU32String(std::u32string(1, c)).toStdString(); };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] != U'\\') {
            utf8(chars[i]);
            continue;
        }
        // Everything after the backslash. A backslash at the very end starts nothing, so the text
        // is bad.
        const std::u32string rest = chars.substr(i + 1);
        if (rest.empty()) return "<bad>";
        if (rest[0] == U'\\' || rest[0] == U't' || rest[0] == U'n' || rest[0] == U'r') {
            // For these four one-letter escapes, i += 1 skips the letter, and the loop's ++i moves
            // past it.
            bytes += rest[0] == U'\\' ? '\\' : rest[0] == U't' ? '\t' : rest[0] == U'n' ? '\n' : '\r';
            i += 1;
        } else if (rest[0] == U'x' && rest.size() >= 3) {
            // Takes the two characters after 'x' as hex: for "\xFF", rest is "xFF", which gives
            // the byte 0xFF. i += 3 skips 'x' and both digits.
            bytes += char(QString::fromStdU32String(rest.substr(1, 2)).toUInt(nullptr, 16));
            i += 3;
        } else if (rest[0] == U'u' && rest.size() >= 4 && rest[1] == U'{' && rest.find(U'}') != std::u32string::npos) {
            const std::size_t close = rest.find(U'}');
            utf8(char32_t(QString::fromStdU32String(rest.substr(2, close - 2)).toUInt(nullptr, 16)));
            i += close + 1;
        } else {
            // Any other character after a backslash, or an escape cut short, is bad.
            return "<bad>";
        }
    }
    return bytes;
}

TEST(ShownName, EscapesWhatIsNotReadableAndKeepsTheRest)
{
    struct Case {
        std::string name;
        QString shown;
    };
    for (const Case& c : {
             Case{"Photo 1.bmp", "Photo 1.bmp"},
             Case{"", ""},
             Case{"\xc3\x84rger \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x96\xbc", QString::fromUtf8("Ärger 日本 🖼")},
             Case{"back\\slash", "back\\\\slash"},
             Case{"a\xff"
                  "b\xc3",
                  "a\\xFFb\\xC3"},                                                         // stray and cut bytes
             Case{"\xc0\xaf\xe0\x80\xaf", "\\xC0\\xAF\\xE0\\x80\\xAF"},                    // overlong "/"
             Case{"\xed\xa0\x80\xf4\x90\x80\x80", "\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},  // surrogate, past U+10FFFF
             Case{"a\tb\nc\rd", "a\\tb\\nc\\rd"},
             Case{std::string("\0\x1b\x7f", 3), "\\x00\\x1B\\x7F"},
             Case{"\xc2\x85\xc2\x9f", "\\u{0085}\\u{009F}"},         // C1 controls, valid UTF-8
             Case{"abc\xe2\x80\xaegnp.bmp", "abc\\u{202E}gnp.bmp"},  // right-to-left override
             Case{"a\xe2\x80\x8b"
                  "b\xe2\x80\x8d"
                  "c\xef\xbb\xbf",
                  "a\\u{200B}b\\u{200D}c\\u{FEFF}"},                                         // zero widths
             Case{"\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8e", "\\u{2066}x\\u{2069}\\u{200E}"},  // isolates, marks
             Case{"a\xc2\xa0"
                  "b\xe3\x80\x80"
                  "c\xe2\x80\xa8",
                  "a\\u{00A0}b\\u{3000}c\\u{2028}"},  // blanks, separator
             Case{"a\xef\xb8\x8f"
                  "b\xc2\xad"
                  "c\xe3\x85\xa4",
                  "a\\u{FE0F}b\\u{00AD}c\\u{3164}"},                                            // ignorables
             Case{"\xee\x80\x80\xef\xbf\xbf\xf3\xa0\x80\x81", "\\u{E000}\\u{FFFF}\\u{E0001}"},  // private, non, tag
             Case{" a b ", "\\x20a b\\x20"},
             Case{"\\x41", "\\\\x41"},
         })
        EXPECT_EQ(shownName(c.name), c.shown) << c.name;
}

TEST(ShownName, TheTextGivesTheBytesBackSoNoTwoNamesShowAlike)
{
    // Names of random bytes, biased to the troublesome ones, and names that
    // differ only where the rule has to tell them apart.
    std::mt19937 random(7);
    // The fixed seed gives the same names on every run. The pieces mix escape letters, braces,
    // backslashes, controls, stray and cut UTF-8 bytes and whole characters, so random joins can
    // make text that looks like an escape.
    const std::string pieces[] = {"a",
                                  " ",
                                  "\\",
                                  "x",
                                  "\n",
                                  "\xff",
                                  "\xc3",
                                  "\xa9",
                                  "\xe2\x80\xae",
                                  "\xc2\x85",
                                  "{",
                                  "}",
                                  "u",
                                  "F",
                                  "\x7f",
                                  "\xf0\x9f\x96\xbc",
                                  "\xe2\x80",
                                  "\t",
                                  "r",
                                  "0"};
    // Each raw name sits beside the text of its own escape, so the two would clash if the
    // backslash were not doubled.
    std::set<std::string> names = {"a\n", "a\\n", "a\xc3\xa9", "a\\xC3\\xA9", "a\xc2\x85", "a\\u{0085}", "a\x85"};
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        // Each name has 0 to 6 pieces, so the empty name is among them.
        const int length = int(random() % 7);
        for (int k = 0; k < length; ++k) name += pieces[random() % std::size(pieces)];
        names.insert(name);
    }
    for (int i = 0; i < 500; ++i) {
        std::string name;
        // 500 names of 12 random bytes each, almost all of them not valid UTF-8.
        for (int k = 0; k < 12; ++k) name += char(random() % 256);
        names.insert(name);
    }
    std::set<QString> texts;
    for (const std::string& name : names) {
        const QString text = shownName(name);
        // The shown text must decode to exactly the name's bytes.
        EXPECT_EQ(readBack(text), name) << text.toStdString();
        texts.insert(text);
    }
    // The set holds only distinct names, so equal counts mean no two names gave the same text.
    EXPECT_EQ(texts.size(), names.size());
}

TEST(ShownMessage, KeepsTheProgramsLineBreaksBackslashesAndBlanks)
{
    struct Case {
        std::string message;
        QString shown;
    };
    for (const Case& c : {
             // Unlike shownName, line breaks, backslashes and blanks in a message stay as they
             // are. Stray bytes, tabs, lone carriage returns, escape characters and overrides
             // inside it are still escaped, as the last case shows.
             Case{"System Error.  Code: 5.\nInput/output error", "System Error.  Code: 5.\nInput/output error"},
             Case{"Are You Sure To Delete ?\r\n/p/a.bmp", "Are You Sure To Delete ?\r\n/p/a.bmp"},
             Case{"C:\\ caf\xc3\xa9 ", QString::fromUtf8("C:\\ café ")},
             Case{"\"/p/a\xff\rb\tc\x1b\xe2\x80\xae\"", "\"/p/a\\xFF\\rb\\tc\\x1B\\u{202E}\""},
         })
        EXPECT_EQ(shownMessage(c.message), c.shown) << c.message;
}

}  // namespace
}  // namespace kelmorite::ui
