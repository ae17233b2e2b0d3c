// kelmorite-tile as the shell sees it: the manual help2man renders from its
// --help and --version, and its bash completion.
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;

// The program's path as the shell finds it; empty when it is not installed.
std::string installed(const char* program)
{
    const test::ProcessRun found = test::runProcess({"/bin/sh", "-c", std::string("command -v ") + program}, "/");
    return found.status == 0 ? found.out.substr(0, found.out.find('\n')) : std::string();
}

TEST(KelmoriteTileShell, Help2manRendersEveryOptionAndTheLicenceWithoutWarnings)
{
    const std::string help2man = installed("help2man");
    if (help2man.empty()) GTEST_SKIP() << "help2man is not installed (scripts/install-deps installs it)";
    TempDir dir;
    const test::ProcessRun page =
        test::runProcess({help2man, "--no-info", "--name=make the tiles of many BMP pictures at once",
                          "--output=" + dir.file("kelmorite-tile.1"), KELMORITE_TILE_BINARY},
                         dir.path());
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.out + page.err, "");
    const std::string text = test::readText(dir.file("kelmorite-tile.1"));
    for (const char* part :
         {".TH KELMORITE-TILE \"1\"", "\"kelmorite-tile 1.1.0.0\"", ".SH NAME\nkelmorite-tile \\- make the tiles",
          ".SH SYNOPSIS\n.B kelmorite-tile\n", ".SH DESCRIPTION\nMake the tile of each BMP picture",
          "\n.TP\n\\fB\\-s\\fR, \\fB\\-\\-size\\fR=\\fI\\,SIZE\\/\\fR\n",
          "\n.TP\n\\fB\\-\\-files\\-from\\fR=\\fI\\,LIST\\/\\fR\n", "\n.TP\n\\fB\\-V\\fR, \\fB\\-\\-version\\fR\n",
          ".SH COPYRIGHT\nCopyright \\(co 2026 The Kelmorite authors\nLicense: Expat"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    // Every option of --help is an entry of its own, not a paragraph.
    EXPECT_EQ(text.find("\n  -"), std::string::npos) << text;

    if (installed("man").empty()) return;
    const test::ProcessRun shown = test::runProcess(
        {"/bin/sh", "-c", "MANWIDTH=80 man --warnings -l kelmorite-tile.1 2>&1 >/dev/null"}, dir.path());
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out + shown.err, "");
}

TEST(KelmoriteTileShell, TheCompletionOffersOptionsSizesDirectoriesListsAndPictures)
{
    TempDir dir;
    for (const char* directory : {"out", "pictures", "pictures/sub"}) ::mkdir(dir.file(directory).c_str(), 0755);
    for (const char* file : {"pictures/a.bmp", "pictures/B.BMP", "pictures/notes.txt", "list.txt", "-x.bmp"})
        test::writeFile(dir.file(file), std::string("x"));

    // Completes the words as bash would with the cursor at the end of the
    // last, and prints the offers sorted on one line.
    const std::string script = std::string(". '") + KELMORITE_TILE_COMPLETION + "'\n" + R"(
complete -p kelmorite-tile
offers() {
  COMP_WORDS=(kelmorite-tile "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _kelmorite_tile
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
  echo
}
)";
    struct Case {
        const char* words;  // as bash splits the line: "--to=p" is "--to" "=" "p"
        const char* offers;
    };
    const Case cases[] = {
        {"--pl", "--plain-name "},
        {"--n", "--no-background --no-clobber --no-progress --null "},
        {"-s ''", "1x1 1x2 2x1 2x2 "},
        {"--size 2", "2x1 2x2 "},
        {"--jobs ''", " "},
        {"-t ''", "out pictures "},
        {"--to = p", "pictures "},
        {"--files-from l", "list.txt "},
        {"--files-from ''", "- -x.bmp list.txt out pictures "},
        {"-q pictures/", "pictures/B.BMP pictures/a.bmp pictures/sub "},
        {"''", "-x.bmp out pictures "},
        {"-- -", "-x.bmp "},
    };
    std::string calls = script, expected = "complete -F _kelmorite_tile kelmorite-tile\n";
    for (const auto& c : cases) {
        calls += std::string("offers ") + c.words + "\n";
        expected += std::string(c.offers) + "\n";
    }
    const test::ProcessRun r = test::runProcess({"/bin/bash", "--norc", "-c", calls}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace kelmorite
