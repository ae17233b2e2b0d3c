// The batch tool's report texts as functions: names escaped for plain lines
// and for JSON, the JSON object, and the progress line.
#include "cli/json_record.h"
#include "cli/progress_line.h"
#include "cli/shown_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelmorite::cli {
namespace {

template <typename Write, typename... Arguments>
std::string written(Write write, const Arguments&... arguments)
{
    std::ostringstream out;
    write(out, arguments...);
    return out.str();
}

TEST(ReportText, NamesShowOnOneLineAndReadable)
{
    struct Case {
        std::string name, shown, json;
    };
    const Case cases[] = {
        {"photo 1.bmp", "photo 1.bmp", R"("photo 1.bmp")"},
        {"two\nlines.bmp", R"(two\nlines.bmp)", R"("two\nlines.bmp")"},
        {"tab\tcr\r.bmp", R"(tab\tcr\r.bmp)", R"("tab\tcr\r.bmp")"},
        {"bad\xFF.bmp", R"(bad\xFF.bmp)", R"("bad\uDCFF.bmp")"},
        // A cut sequence, an overlong slash and an encoded surrogate: each byte on its own.
        {"\xC3.\xC0\xAF\xED\xA0\x80", R"(\xC3.\xC0\xAF\xED\xA0\x80)", R"("\uDCC3.\uDCC0\uDCAF\uDCED\uDCA0\uDC80")"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8.bmp", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8.bmp",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8.bmp\""},
        {"back\\slash \"q\".bmp", R"(back\\slash "q".bmp)", R"("back\\slash \"q\".bmp")"},
        {std::string("nul\0esc\x1B del\x7F", 13), R"(nul\x00esc\x1B del\x7F)", R"("nul\u0000esc\u001B del\u007F")"},
        // C1 control U+0085, a right-to-left override U+202E, a line separator U+2028.
        {"c1\xC2\x85 rtl\xE2\x80\xAE ls\xE2\x80\xA8", R"(c1\u{0085} rtl\u{202E} ls\u{2028})",
         R"("c1\u0085 rtl)"
         "\xE2\x80\xAE"
         R"( ls\u2028")"},
        {" edges ", R"(\x20edges\x20)", R"(" edges ")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(writeShownName, c.name), c.shown) << c.shown;
        EXPECT_EQ(written(writeJsonString, c.name), c.json) << c.shown;
    }
    // A message keeps its backslashes and spaces but still takes one line.
    EXPECT_EQ(written(writeShownMessage, std::string(" Cannot open file \"a\\b\nc\xFF\". No such file ")),
              R"( Cannot open file "a\b\nc\xFF". No such file )");
}

TEST(ReportText, AJsonObjectPerPictureWithItsStatus)
{
    EXPECT_EQ(written(writeJsonRecord, "a\n.bmp", "out/a\n_1x1.Bmp", PictureStatus::Made, ""),
              R"({"source": "a\n.bmp", "tile": "out/a\n_1x1.Bmp", "status": "made", "error": null})"
              "\n");
    EXPECT_EQ(written(writeJsonRecord, "b.bmp", "out/b_1x1.Bmp", PictureStatus::Skipped, "ignored"),
              R"({"source": "b.bmp", "tile": "out/b_1x1.Bmp", "status": "skipped", "error": null})"
              "\n");
    EXPECT_EQ(written(writeJsonRecord, "c\xFF.bmp", "out/c\xFF_1x1.Bmp", PictureStatus::Failed,
                      "Cannot open file \"c\xFF.bmp\". No such file or directory"),
              R"({"source": "c\uDCFF.bmp", "tile": "out/c\uDCFF_1x1.Bmp", "status": "failed", )"
              R"("error": "Cannot open file \"c\uDCFF.bmp\". No such file or directory"})"
              "\n");
    // A name too long to be a path has no tile name.
    EXPECT_EQ(written(writeJsonRecord, "long...", "", PictureStatus::Failed, "File name too long"),
              R"({"source": "long...", "tile": null, "status": "failed", "error": "File name too long"})"
              "\n");
}

TEST(ReportText, TheProgressLineShowsRateAndTimeLeft)
{
    struct Case {
        std::size_t done, total;
        double seconds;
        const char* line;
    };
    const Case cases[] = {
        {0, 600, 0.0, "kelmorite-tile: 0 of 600"},
        {5, 600, 0.0, "kelmorite-tile: 5 of 600"},
        {120, 600, 3.0, "kelmorite-tile: 120 of 600, 40/s, 0:12 left"},
        {3, 10, 2.0, "kelmorite-tile: 3 of 10, 1.5/s, 0:05 left"},  // 4.67 s, rounded up
        {1, 1000, 2.0, "kelmorite-tile: 1 of 1000, 0.5/s, 33:18 left"},
        {2, 10000, 4.0, "kelmorite-tile: 2 of 10000, 0.5/s, 5:33:16 left"},
        {199, 200, 20.0, "kelmorite-tile: 199 of 200, 10/s, 0:01 left"},  // 9.95/s reads 10
        {500, 1000000, 1.0, "kelmorite-tile: 500 of 1000000, 500/s, 33:19 left"},
        {600, 600, 2.5, "kelmorite-tile: 600 of 600, 240/s, 0:00 left"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(writeProgressLine, c.done, c.total, c.seconds), c.line) << c.line;
}

}  // namespace
}  // namespace kelmorite::cli
