// kelmorite-tile as a process: options, exit codes, directories, bad files, jobs.
#include "platform/picture/bmp_writer.h"
#include "platform/picture/reference_decode.h"
#include "platform/system/file_system.h"
#include "tests/support/memory_limit.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tile/compose_tile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <map>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;

using ToolRun = test::ProcessRun;

// Runs the tool with the arguments, in the directory given, stdin closed;
// arguments starting with "-c" run the rest through the shell instead.
ToolRun run(const std::vector<std::string>& arguments, const std::string& workingDirectory)
{
    const bool shell = !arguments.empty() && arguments[0] == "-c";
    std::vector<std::string> argv{shell ? "/bin/sh" : KELMORITE_TILE_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::runProcess(argv, workingDirectory);
}

Bitmap picture(int w, int h, std::uint8_t seed)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(std::uint8_t(x * seed), std::uint8_t(y + seed), seed));
    return b;
}

void writePicture(const std::string& path, const Bitmap& b) { test::writeFile(path, encodeBmp32(b)); }

TEST(KelmoriteTile, HelpAndUsageErrors)
{
    TempDir dir;
    const ToolRun help = run({"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: kelmorite-tile", 0), 0u);
    for (std::size_t start = 0, end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);

    // A usage error is its line and a pointer to --help, never the whole help.
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--frobnicate", "a.bmp"}, "unknown option --frobnicate"},
        {{"--size", "3x3", "a.bmp"}, "bad size \"3x3\": give 1x1, 1x2, 2x1 or 2x2"},
        {{"--size"}, "--size needs a value"},
        {{"a.bmp", "--si"}, "--size needs a value"},
        {{}, "no picture given"},
        {{"--to", "nowhere", "a.bmp"}, "--to nowhere: not a directory"},
        {{"--to", "nowhere", "--files-from", "/dev/null"}, "--to nowhere: not a directory"},
        {{"--jobs", "0", "a.bmp"}, "bad job count \"0\": give a number from 1 to 1024"},
        {{"--no-background=yes", "a.bmp"}, "--no-background takes no value"},
        {{"--no-b=yes", "a.bmp"}, "--no-background takes no value"},
        {{"--n", "a.bmp"},
         "option '--n' is ambiguous; possibilities: '--no-background' '--no-clobber' '--no-progress' '--null'"},
        {{"--z=x", "a.bmp"}, "unknown option --z"},
        {{"-xq", "a.bmp"}, "unknown option -x"},
        {{"a.bmp", "-"}, "- is not a picture: give --files-from - to read names from standard input"},
        {{"--", "-"}, "- is not a picture: give --files-from - to read names from standard input"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.arguments, dir.path());
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, std::string("kelmorite-tile: ") + c.message +
                             "\nTry 'kelmorite-tile --help' for more information.\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(test::listNames(dir.path()).empty());
}

TEST(KelmoriteTile, ADirectoryStandsForItsPicturesAndBadFilesDoNotStopTheRun)
{
    TempDir dir;
    const std::string src = dir.file("src");
    ::mkdir(src.c_str(), 0755);
    writePicture(src + "/a.bmp", picture(200, 100, 1));
    writePicture(src + "/B.BMP", picture(30, 30, 2));
    writePicture(src + "/c.Bmp", picture(68, 68, 3));
    writePicture(src + "/d.png", picture(5, 5, 4));        // not listed
    writePicture(src + "/.hidden.bmp", picture(5, 5, 5));  // not listed
    ::mkdir((src + "/e.bmp").c_str(), 0755);               // a directory: not listed
    test::writeFile(src + "/bad.bmp", std::string("not a bitmap at all"));

    const ToolRun r = run({"src", "missing.bmp"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "src/a.bmp -> ./a_1x1.Bmp\nsrc/B.BMP -> ./B_1x1.Bmp\nsrc/c.Bmp -> ./c_1x1.Bmp\n");
    EXPECT_EQ(r.err,
              "kelmorite-tile: src/bad.bmp: Bitmap image is not valid\n"
              "kelmorite-tile: missing.bmp: Cannot open file \"missing.bmp\". No such file or directory\n");
    EXPECT_EQ(referenceDecodeFile(dir.file("a_1x1.Bmp")), ComposeTile(picture(200, 100, 1), 0, Background::On));
    EXPECT_EQ(referenceDecodeFile(dir.file("B_1x1.Bmp")), ComposeTile(picture(30, 30, 2), 0, Background::On));
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"B_1x1.Bmp", "a_1x1.Bmp", "c_1x1.Bmp", "src"}));
}

TEST(KelmoriteTile, OptionsChooseSizeBackgroundNameAndTarget)
{
    TempDir dir;
    writePicture(dir.file("Photo.bmp"), picture(200, 100, 7));
    ::mkdir(dir.file("out").c_str(), 0755);
    const ToolRun r = run({"--size", "2x1", "--no-background", "--plain-name", "--to", "out", "Photo.bmp"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Photo.bmp -> out/Photo.Bmp\n");
    EXPECT_EQ(referenceDecodeFile(dir.file("out/Photo.Bmp")), ComposeTile(picture(200, 100, 7), 2, Background::Off));

    const ToolRun equals = run({"--size=2x2", "--to=out", "Photo.bmp"}, dir.path());
    EXPECT_EQ(equals.out, "Photo.bmp -> out/Photo_2x2.Bmp\n");
}

TEST(KelmoriteTile, SharedTileNamesAndTheSourceItselfAreRefused)
{
    TempDir dir;
    ::mkdir(dir.file("one").c_str(), 0755);
    ::mkdir(dir.file("two").c_str(), 0755);
    writePicture(dir.file("one/x.bmp"), picture(10, 10, 1));
    writePicture(dir.file("two/x.bmp"), picture(10, 10, 2));
    writePicture(dir.file("Self.Bmp"), picture(10, 10, 3));
    const auto self = test::readFile(dir.file("Self.Bmp"));

    const ToolRun r = run({"one/x.bmp", "two/x.bmp"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "one/x.bmp -> ./x_1x1.Bmp\n");
    EXPECT_EQ(r.err,
              "kelmorite-tile: two/x.bmp: Cannot create file \"./x_1x1.Bmp\". "
              "An earlier source of this run has the same tile name\n");
    EXPECT_EQ(referenceDecodeFile(dir.file("x_1x1.Bmp")), ComposeTile(picture(10, 10, 1), 0, Background::On));

    const ToolRun guard = run({"--plain-name", "Self.Bmp"}, dir.path());
    EXPECT_EQ(guard.status, 1);
    EXPECT_EQ(
        guard.err,
        "kelmorite-tile: Self.Bmp: Cannot create file \"./Self.Bmp\". The file is the tile's own source picture\n");
    EXPECT_EQ(test::readFile(dir.file("Self.Bmp")), self);
}

TEST(KelmoriteTile, AProgressLineShowsOnATerminalOnlyForMoreThanAFewSources)
{
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    for (int i = 0; i < 5; ++i)
        writePicture(dir.file("src/p" + std::to_string(i) + ".bmp"), picture(20, 20, std::uint8_t(i)));
    // script(1) gives the tool a terminal and copies what it shows to standard output.
    auto onTerminal = [&](const std::string& arguments) {
        return run({"-c", std::string("script -qec '") + KELMORITE_TILE_BINARY + " " + arguments + "' /dev/null"},
                   dir.path());
    };
    const ToolRun many = onTerminal("--jobs 2 src");
    EXPECT_EQ(many.status, 0);
    for (int n = 1; n <= 5; ++n)
        EXPECT_NE(many.out.find("kelmorite-tile: " + std::to_string(n) + " of 5"), std::string::npos) << n;
    const ToolRun few = onTerminal("src/p0.bmp src/p1.bmp src/p2.bmp");
    EXPECT_EQ(few.out.find(" of 3"), std::string::npos);
    // The line stays with -q, which silences only the report lines; it shows
    // the rate too, once a picture is done.
    const ToolRun quiet = onTerminal("-q src");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_NE(quiet.out.find("kelmorite-tile: 5 of 5, "), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("/s, "), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find(" -> "), std::string::npos) << quiet.out;
    // --no-progress turns it off, quiet or not.
    for (const char* arguments : {"--no-progress src", "-q --no-progress src"}) {
        const ToolRun off = onTerminal(arguments);
        EXPECT_EQ(off.status, 0) << arguments;
        EXPECT_EQ(off.out.find(" of 5"), std::string::npos) << arguments << off.out;
    }
    // Into a file or a pipe, never.
    const ToolRun piped = run({"src"}, dir.path());
    EXPECT_EQ(piped.err, "");
}

TEST(KelmoriteTile, OutputIsTheSameForEveryJobCount)
{
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    for (int i = 0; i < 24; ++i) {
        const std::string name = dir.file("src/p" + std::to_string(100 + i) + ".bmp");
        if (i % 7 == 3)
            test::writeFile(name, std::string("broken"));
        else
            writePicture(name, picture(40 + i * 9, 30 + i * 5, std::uint8_t(i)));
    }
    ToolRun previous;
    std::vector<std::uint8_t> previousTile;
    // The last run may open few files, so that at most a few tiles wait in
    // its batch and the jobs wait for the steps that make them durable.
    struct Variant {
        const char* name;
        const char* jobs;
        bool fewFiles;
    };
    for (const Variant& v : {Variant{"1", "1", false}, Variant{"4", "4", false}, Variant{"4-few-files", "4", true}}) {
        const std::string out = dir.file(std::string("out") + v.name);
        ::mkdir(out.c_str(), 0755);
        ToolRun r = v.fewFiles ? run({"-c", std::string("ulimit -n 40; exec '") + KELMORITE_TILE_BINARY + "' --jobs " +
                                                v.jobs + " --to '" + out + "' src"},
                                     dir.path())
                               : run({"--jobs", v.jobs, "--to", out, "src"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 21);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3);
        for (auto* text : {&r.out, &r.err})  // the target folder differs; the rest must not
            for (std::size_t at; (at = text->find(out)) != std::string::npos;) text->replace(at, out.size(), "OUT");
        const auto tile = test::readFile(out + "/p118_1x1.Bmp");
        if (previous.status != -1) {
            EXPECT_EQ(r.out, previous.out);
            EXPECT_EQ(r.err, previous.err);
            EXPECT_EQ(tile, previousTile);
        }
        previous = r;
        previousTile = tile;
    }
}

TEST(KelmoriteTile, ShortOptionsQuietAndVersion)
{
    TempDir dir;
    writePicture(dir.file("Photo.bmp"), picture(200, 100, 7));
    ::mkdir(dir.file("out").c_str(), 0755);
    const ToolRun quiet = run({"-s", "2x1", "-t", "out", "-j2", "-q", "Photo.bmp"}, dir.path());
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(referenceDecodeFile(dir.file("out/Photo_2x1.Bmp")), ComposeTile(picture(200, 100, 7), 2, Background::On));
    const ToolRun joined = run({"-s2x2", "-tout", "Photo.bmp", "missing.bmp", "--quiet"}, dir.path());
    EXPECT_EQ(joined.status, 1);
    EXPECT_EQ(joined.out, "");
    EXPECT_EQ(joined.err, "kelmorite-tile: missing.bmp: Cannot open file \"missing.bmp\". No such file or directory\n");
    EXPECT_TRUE(fileExists(dir.file("out/Photo_2x2.Bmp")));

    // Long options abbreviated where no other begins the same way.
    const ToolRun abbreviated = run({"--si=1x2", "--no-b", "--pl", "--t", "out", "--jo", "1", "Photo.bmp"}, dir.path());
    EXPECT_EQ(abbreviated.status, 0) << abbreviated.err;
    EXPECT_EQ(abbreviated.out, "Photo.bmp -> out/Photo.Bmp\n");
    EXPECT_EQ(referenceDecodeFile(dir.file("out/Photo.Bmp")), ComposeTile(picture(200, 100, 7), 1, Background::Off));

    for (const char* option : {"-V", "--version", "--vers"}) {
        const ToolRun version = run({option, "-"}, dir.path());
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.substr(0, version.out.find('\n', 0) + 1), "kelmorite-tile 1.1.0.0\n");
        EXPECT_NE(version.out.find("\nLicense: Expat"), std::string::npos) << version.out;
    }
    const ToolRun bad = run({"-qx", "Photo.bmp"}, dir.path());
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("kelmorite-tile: unknown option -x\n", 0), 0u) << bad.err;
    EXPECT_EQ(run({"-j"}, dir.path()).err.rfind("kelmorite-tile: -j needs a value\n", 0), 0u);
}

TEST(KelmoriteTile, HelpAndVersionThatCannotBeWrittenEndWithStatus1AndOneMessage)
{
    TempDir dir;
    const std::string tool = KELMORITE_TILE_BINARY;
    for (const char* option : {"--help", "--version"}) {
        const ToolRun full = run({"-c", tool + " " + option + " >/dev/full"}, dir.path());
        EXPECT_EQ(full.status, 1) << option;
        EXPECT_EQ(full.err, "kelmorite-tile: write error: No space left on device\n") << option;
        const ToolRun closed = run({"-c", tool + " " + option + " >&-"}, dir.path());
        EXPECT_EQ(closed.status, 1) << option;
        EXPECT_EQ(closed.err, "kelmorite-tile: write error: Bad file descriptor\n") << option;
    }
}

TEST(KelmoriteTile, NamesFromAListJoinFindXargsAndParallel)
{
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    for (const char* name : {"a.bmp", "with space.bmp", "c.bmp"})
        writePicture(dir.file(std::string("src/") + name), picture(20, 20, 1));
    test::writeFile(dir.file("list.txt"), std::string("src/a.bmp\r\n\nsrc/with space.bmp\n"));
    // A list takes its place among the arguments.
    const ToolRun listed = run({"src/c.bmp", "--files-from", "list.txt", "-t", "out"}, dir.path());
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "src/c.bmp -> out/c_1x1.Bmp\nsrc/a.bmp -> out/a_1x1.Bmp\nsrc/with space.bmp -> out/with space_1x1.Bmp\n");

    // NUL-separated names on standard input, as find -print0 gives them.
    const ToolRun piped = run({"-c", std::string("find src -name '*.bmp' -print0 | sort -z | ") +
                                         KELMORITE_TILE_BINARY + " -0 --files-from - --plain-name -t out"},
                              dir.path());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "src/a.bmp -> out/a.Bmp\nsrc/c.bmp -> out/c.Bmp\nsrc/with space.bmp -> out/with space.Bmp\n");

    const ToolRun missing = run({"--files-from", "nope.txt"}, dir.path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.rfind("kelmorite-tile: --files-from nope.txt: No such file or directory\n", 0), 0u)
        << missing.err;

    // A list that names nothing (a find that matched nothing) is a run with
    // nothing to do, alone or beside other names.
    for (const std::string& command :
         {std::string(KELMORITE_TILE_BINARY) + " --files-from /dev/null -t out",
          "find src -name '*.none' -print0 | " + std::string(KELMORITE_TILE_BINARY) + " -0 --files-from - -t out",
          std::string(KELMORITE_TILE_BINARY) + " -q --files-from /dev/null -j 3 --files-from - </dev/null"}) {
        const ToolRun empty = run({"-c", command}, dir.path());
        EXPECT_EQ(empty.status, 0) << command << ": " << empty.err;
        EXPECT_EQ(empty.out + empty.err, "") << command;
    }
    const ToolRun beside = run({"--files-from", "/dev/null", "src/a.bmp", "-t", "out", "--plain-name"}, dir.path());
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.out, "src/a.bmp -> out/a.Bmp\n");
}

TEST(KelmoriteTile, EveryPictureTakesOneLineOrOneJsonObjectWhateverItsName)
{
    TempDir dir;
    ::mkdir(dir.file("out").c_str(), 0755);
    writePicture(dir.file("two\nlines.bmp"), picture(20, 20, 1));
    writePicture(dir.file("bad\xFF.bmp"), picture(20, 20, 2));
    const std::vector<std::string> sources{"two\nlines.bmp", "gone\n.bmp", "bad\xFF.bmp"};
    std::vector<std::string> plain{"-j", "2", "-t", "out"};
    plain.insert(plain.end(), sources.begin(), sources.end());
    const ToolRun lines = run(plain, dir.path());
    EXPECT_EQ(lines.status, 1);
    EXPECT_EQ(lines.out, R"(two\nlines.bmp -> out/two\nlines_1x1.Bmp)"
                         "\n"
                         R"(bad\xFF.bmp -> out/bad\xFF_1x1.Bmp)"
                         "\n");
    // An error's text is one line already: a line break in it, the name's too, is a blank.
    EXPECT_EQ(lines.err, R"(kelmorite-tile: gone\n.bmp: Cannot open file "gone .bmp". No such file or directory)"
                         "\n");

    // --json reports every picture, the failed one too, whether quiet or not;
    // the error line still goes to standard error.
    for (const char* quiet : {"", "-q"}) {
        std::vector<std::string> arguments{"--json", "--to", "out"};
        if (*quiet != '\0') arguments.emplace_back(quiet);
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const ToolRun json = run(arguments, dir.path());
        EXPECT_EQ(json.status, 1) << quiet;
        EXPECT_EQ(json.out,
                  R"({"source": "two\nlines.bmp", "tile": "out/two\nlines_1x1.Bmp", "status": "made", "error": null})"
                  "\n"
                  R"({"source": "gone\n.bmp", "tile": "out/gone\n_1x1.Bmp", "status": "failed", )"
                  R"("error": "Cannot open file \"gone .bmp\". No such file or directory"})"
                  "\n"
                  R"({"source": "bad\uDCFF.bmp", "tile": "out/bad\uDCFF_1x1.Bmp", "status": "made", "error": null})"
                  "\n")
            << quiet;
        EXPECT_EQ(json.err, lines.err) << quiet;
    }
}

TEST(KelmoriteTile, NoTileReplacesASourceOfTheSameRun)
{
    TempDir dir;
    ::mkdir(dir.file("pc").c_str(), 0755);
    writePicture(dir.file("pc/photo.bmp"), picture(20, 20, 1));
    writePicture(dir.file("pc/photo.Bmp"), picture(30, 30, 2));
    writePicture(dir.file("pc/a.bmp"), picture(40, 40, 3));
    writePicture(dir.file("pc/a_1x1.Bmp"), picture(50, 50, 4));  // a real picture, not a tile
    std::map<std::string, std::vector<std::uint8_t>> before;
    for (const auto& name : test::listNames(dir.file("pc"))) before[name] = test::readFile(dir.file("pc/" + name));

    const ToolRun plain = run({"--plain-name", "--to", "pc", "pc/photo.bmp", "pc/photo.Bmp"}, dir.path());
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(
        plain.err,
        "kelmorite-tile: pc/photo.bmp: Cannot create file \"pc/photo.Bmp\". The file is a source picture of this run\n"
        "kelmorite-tile: pc/photo.Bmp: Cannot create file \"pc/photo.Bmp\". "
        "An earlier source of this run has the same tile name\n");
    // A directory argument stands for a.bmp and a_1x1.Bmp: a.bmp's tile would be the other.
    const ToolRun resized = run({"--to", "pc", "pc"}, dir.path());
    EXPECT_EQ(resized.status, 1);
    EXPECT_NE(resized.err.find("kelmorite-tile: pc/a.bmp: Cannot create file \"pc/a_1x1.Bmp\". "
                               "The file is a source picture of this run\n"),
              std::string::npos)
        << resized.err;
    EXPECT_NE(resized.out.find("pc/a_1x1.Bmp -> pc/a_1x1_1x1.Bmp\n"), std::string::npos) << resized.out;
    for (const auto& [name, bytes] : before) EXPECT_EQ(test::readFile(dir.file("pc/" + name)), bytes) << name;
}

TEST(KelmoriteTile, TilesAreComparedWithSourcesAsFilesAndNamesAsPaths)
{
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    writePicture(dir.file("src/a.bmp"), picture(10, 10, 1));
    writePicture(dir.file("src/b.bmp"), picture(10, 10, 2));
    writePicture(dir.file("src/c.bmp"), picture(10, 10, 3));
    // a's tile is another name of b, c's a link to b; neither may replace b.
    ::link(dir.file("src/b.bmp").c_str(), dir.file("out/a_1x1.Bmp").c_str());
    ::symlink("../src/b.bmp", dir.file("out/c_1x1.Bmp").c_str());
    const auto b = test::readFile(dir.file("src/b.bmp"));

    const ToolRun linked = run({"-t", "out", "src/a.bmp", "src/b.bmp", "src/c.bmp"}, dir.path());
    EXPECT_EQ(linked.status, 1);
    EXPECT_EQ(linked.out, "src/b.bmp -> out/b_1x1.Bmp\n");
    EXPECT_EQ(
        linked.err,
        "kelmorite-tile: src/a.bmp: Cannot create file \"out/a_1x1.Bmp\". The file is a source picture of this run\n"
        "kelmorite-tile: src/c.bmp: Cannot create file \"out/c_1x1.Bmp\". The file is a source picture of this run\n");
    EXPECT_EQ(test::readFile(dir.file("src/b.bmp")), b);

    // One path written two ways is one tile name, also below the target
    // directory (--parents), where the tiles are looked at one by one.
    const ToolRun parents =
        run({"--parents", "-t", "tree", "src/a.bmp", "./src/a.bmp", "src//a.bmp", "src/b.bmp"}, dir.path());
    EXPECT_EQ(parents.status, 1);
    EXPECT_EQ(parents.out, "src/a.bmp -> tree/src/a_1x1.Bmp\nsrc/b.bmp -> tree/src/b_1x1.Bmp\n");
    EXPECT_EQ(parents.err,
              "kelmorite-tile: ./src/a.bmp: Cannot create file \"tree/./src/a_1x1.Bmp\". "
              "An earlier source of this run has the same tile name\n"
              "kelmorite-tile: src//a.bmp: Cannot create file \"tree/src/a_1x1.Bmp\". "
              "An earlier source of this run has the same tile name\n");
}

TEST(KelmoriteTile, ManyNamesOfOneDirectoryInARowArePlannedAsFewAre)
{
    // A list with 70 names of src/ in a row, whose directory the plan lists
    // once, and the same names each followed by one of other/, which it
    // looks at one by one: every report line about src/ is the same. Among
    // them a missing picture, a DIR, a link to a picture, and a picture
    // whose tile is another name of a picture of the run.
    auto prepare = [](const TempDir& dir) {
        for (const char* sub : {"src", "src/sub", "other", "out"}) ::mkdir(dir.file(sub).c_str(), 0755);
        for (int i = 0; i < 70; ++i) {
            writePicture(dir.file("src/p" + std::to_string(i) + ".bmp"), picture(4, 4, std::uint8_t(i)));
            writePicture(dir.file("other/q" + std::to_string(i) + ".bmp"), picture(4, 4, std::uint8_t(i + 1)));
        }
        writePicture(dir.file("src/sub/s.bmp"), picture(4, 4, 200));
        ::symlink("p3.bmp", dir.file("src/link.bmp").c_str());
        ::link(dir.file("src/p2.bmp").c_str(), dir.file("out/p1_1x1.Bmp").c_str());
    };
    std::vector<std::string> names(70);
    for (int i = 0; i < 70; ++i) names[std::size_t(i)] = "src/p" + std::to_string(i) + ".bmp";
    names.insert(names.begin() + 10, {"src/missing.bmp", "src/sub", "src/link.bmp"});
    std::string inARow, apart;
    for (std::size_t k = 0; k < names.size(); ++k) {
        inARow += names[k] + "\n";
        apart += names[k] + "\nother/q" + std::to_string(k % 70) + ".bmp\n";
    }
    auto aboutSrc = [](const std::string& text) {
        std::string kept;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = text.substr(at, end - at + 1);
            if (line.find("other/") == std::string::npos) kept += line;
        }
        return kept;
    };
    ToolRun runs[2];
    for (int r = 0; r < 2; ++r) {
        TempDir dir;
        prepare(dir);
        test::writeFile(dir.file("list"), r == 0 ? inARow : apart);
        runs[r] = run({"-t", "out", "--files-from", "list"}, dir.path());
        EXPECT_EQ(runs[r].status, 1);
    }
    EXPECT_EQ(aboutSrc(runs[0].out), aboutSrc(runs[1].out));
    EXPECT_EQ(aboutSrc(runs[0].err), aboutSrc(runs[1].err));
    EXPECT_NE(runs[0].out.find("src/sub/s.bmp -> out/s_1x1.Bmp\n"), std::string::npos) << runs[0].out;
    EXPECT_NE(runs[0].out.find("src/link.bmp -> out/link_1x1.Bmp\n"), std::string::npos) << runs[0].out;
    EXPECT_NE(runs[0].err.find("kelmorite-tile: src/p1.bmp: Cannot create file \"out/p1_1x1.Bmp\". "
                               "The file is a source picture of this run\n"),
              std::string::npos)
        << runs[0].err;
    EXPECT_NE(runs[0].err.find("kelmorite-tile: src/missing.bmp: "), std::string::npos) << runs[0].err;
    EXPECT_EQ(std::count(runs[0].err.begin(), runs[0].err.end(), '\n'), 2) << runs[0].err;
}

TEST(KelmoriteTile, AReportThatCannotBeWrittenEndsWithStatus1AndOneMessage)
{
    TempDir dir;
    writePicture(dir.file("a.bmp"), picture(20, 20, 1));
    writePicture(dir.file("b.bmp"), picture(20, 20, 2));
    const std::string tool = KELMORITE_TILE_BINARY;
    struct Case {
        const char* redirection;
        const char* message;
    };
    for (const auto& c : {Case{">/dev/full", "kelmorite-tile: write error: No space left on device\n"},
                          Case{">&-", "kelmorite-tile: write error: Bad file descriptor\n"}}) {
        const ToolRun r = run({"-c", tool + " a.bmp b.bmp " + c.redirection}, dir.path());
        EXPECT_EQ(r.status, 1) << c.redirection;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(referenceDecodeFile(dir.file("b_1x1.Bmp")), ComposeTile(picture(20, 20, 2), 0, Background::On))
            << "the work is done";
    }
}

TEST(KelmoriteTile, MemoryFollowsTheSamplesAndTheOutOfMemoryTextIsOneLine)
{
    TempDir dir;
    // 60 bytes of RLE8 declaring 2^31-1 x 1 pixels: read by its samples, a
    // few kilobytes whatever the width.
    const std::string rle =
        "424d3c000000000000003a00000028000000ffffff7f010000000100080001000000000000000000000000000000010000000000000000"
        "0000000001";
    std::vector<std::uint8_t> wide;
    for (std::size_t i = 0; i < rle.size(); i += 2)
        wide.push_back(std::uint8_t(std::stoi(rle.substr(i, 2), nullptr, 16)));
    ::mkdir(dir.file("wide").c_str(), 0755);
    for (int i = 0; i < 16; ++i) test::writeFile(dir.file("wide/w" + std::to_string(i) + ".bmp"), wide);
    // More pixels than the machine has memory for: refused before reading.
    std::vector<std::uint8_t> huge = encodeBmp32(Bitmap(1, 1));
    for (const std::size_t at : {18u, 22u}) {
        huge[at] = 0xFF;
        huge[at + 1] = 0xFF;
        huge[at + 2] = 0xFF;
        huge[at + 3] = 0x7F;
    }
    test::writeFile(dir.file("huge.bmp"), huge);
    ::mkdir(dir.file("out").c_str(), 0755);

    // 16 jobs at once within 1 GiB of address space. AddressSanitizer's
    // shadow memory needs more than that; there its own allocation limit
    // (far below 8 GB) stands in.
    std::string limit = "ulimit -v 1048576; ";
    if (test::underAddressSanitizer()) {
        std::cout << "[ memory   ] no address-space limit under AddressSanitizer\n";
        limit.clear();
    }
    const ToolRun r = run({"-c", limit + KELMORITE_TILE_BINARY + " --jobs 16 --to out wide huge.bmp"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kelmorite-tile: huge.bmp: System Error.  Code: 12. Cannot allocate memory\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 16) << r.out;
}

// Starts the tool on the arguments with its output into a pipe, waits for
// that many report lines, sends the signal and gives how the tool ended.
// The tool may open few files, so that few tiles wait in its batch at once:
// it reports in many small steps, and the signal comes in the middle of the
// run, while tiles are being written and placed.
int interruptAfter(const std::vector<std::string>& arguments, const std::string& workingDirectory, int lines,
                   int signal)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit fewFiles{128, 128};
        if (::setrlimit(RLIMIT_NOFILE, &fewFiles) != 0) ::_exit(127);
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(KELMORITE_TILE_BINARY)};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    int seen = 0;
    char c;
    while (seen < lines && ::read(pipeFds[0], &c, 1) == 1) seen += c == '\n';
    if (signal == SIGPIPE)
        ::close(pipeFds[0]);  // the reader goes away, as `| head` does
    else
        ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (signal != SIGPIPE) ::close(pipeFds[0]);
    return status;
}

TEST(KelmoriteTile, ASignalHalfwayLeavesNoHiddenFileAndOnlyWholeTiles)
{
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    const int count = 1000;
    for (int i = 0; i < count; ++i)
        writePicture(dir.file("src/p" + std::to_string(i) + ".bmp"), picture(8, 8, std::uint8_t(i)));
    // A first run makes every tile, so that the interrupted runs replace them.
    ASSERT_EQ(run({"--jobs", "2", "--to", "out", "src"}, dir.path()).status, 0);
    const std::vector<std::string> arguments{"--jobs", "2", "--no-background", "--to", "out", "src"};
    for (const int signal : {SIGTERM, SIGINT, SIGPIPE}) {
        const int status = interruptAfter(arguments, dir.path(), count / 2, signal);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ", status " << status;
        std::size_t tiles = 0;
        for (const auto& name : test::listNames(dir.file("out"))) {
            ASSERT_NE(name[0], '.') << "hidden file left after signal " << signal << ": " << name;
            const auto size = test::readFile(dir.file("out/" + name)).size();
            // The old tile on its canvas or the new one alone, never a part.
            EXPECT_TRUE(size == 77338 || size == 18550) << name << " holds " << size << " bytes";
            ++tiles;
        }
        EXPECT_EQ(tiles, std::size_t(count));
    }
}

// The shell command that runs the tool with the arguments after the shell
// commands given (limits, redirections of its own).
std::string toolCommand(const std::string& before, const std::string& arguments, const std::string& after = "")
{
    return before + "exec " + KELMORITE_TILE_BINARY + " " + arguments + " " + after;
}

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// The bytes of every file in a directory, by name.
Files filesIn(const std::string& directory)
{
    Files files;
    for (const auto& name : test::listNames(directory))
        files[name] = test::readFile(std::string(directory).append("/").append(name));
    return files;
}

// The names of the files that are not the same in both, or only in one.
std::vector<std::string> differingFiles(const Files& one, const Files& other)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : one)
        if (other.count(name) == 0 || other.at(name) != bytes) names.push_back(name);
    for (const auto& [name, bytes] : other)
        if (one.count(name) == 0) names.push_back(name);
    return names;
}

TEST(KelmoriteTile, ClosedStandardOutputsNeverReachATile)
{
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    // The broken picture first: its error line is written while the next
    // tile's file is being opened.
    test::writeFile(dir.file("src/a-broken.bmp"), std::string("not a bitmap"));
    for (int i = 0; i < 4; ++i)
        writePicture(dir.file("src/p" + std::to_string(i) + ".bmp"), picture(40 + i, 30, std::uint8_t(i)));
    ::mkdir(dir.file("normal").c_str(), 0755);
    ASSERT_EQ(run({"--to", "normal", "src"}, dir.path()).status, 1);
    const auto expected = filesIn(dir.file("normal"));
    ASSERT_EQ(expected.size(), 4u);

    // Each run gives the closed descriptors' numbers to whatever opens first;
    // several runs, so that a run where a tile's file took one shows.
    for (const char* jobs : {"1", "4"}) {
        for (int round = 0; round < 8; ++round) {
            const std::string out = dir.file(std::string("out") + jobs + "-" + std::to_string(round));
            ::mkdir(out.c_str(), 0755);
            const ToolRun r = run(
                {"-c", toolCommand("", std::string("-j ") + jobs + " --to '" + out + "' src", ">&- 2>&-")}, dir.path());
            EXPECT_EQ(r.status, 1) << "jobs " << jobs;
            EXPECT_EQ(differingFiles(filesIn(out), expected), std::vector<std::string>{})
                << "tiles unlike a normal run's; jobs " << jobs << ", round " << round;
        }
    }
}

TEST(KelmoriteTile, MemoryOrThreadsRunningOutGiveOneLineAndStatus1)
{
    // Every case runs out of address space, which AddressSanitizer's shadow
    // memory needs far more of.
    if (test::underAddressSanitizer()) GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    const int pictures = 20;
    for (int i = 0; i < pictures; ++i)
        writePicture(dir.file("src/p" + std::to_string(i) + ".bmp"), picture(30, 20, std::uint8_t(i)));
    const std::string memory = "kelmorite-tile: System Error.  Code: 12. Cannot allocate memory\n";
    const std::string thread = "kelmorite-tile: System Error.  Code: 11. Resource temporarily unavailable\n";
    struct Case {
        const char* name;
        std::string command;
        std::string err;
        int tiles;  // tiles made and reported
    };
    const std::string longName(200, 'n');
    const Case cases[] = {
        // 1,500,000 long names: their bytes alone (300 MB) do not fit.
        {"many names",
         "ulimit -v 200000; seq -f '" + longName + "%g.bmp' 1500000 | " + toolCommand("", "--files-from - -t out"),
         memory, 0},
        // Stacks of 16 MiB: a few threads fit, the rest cannot start; those
        // that started make every tile.
        {"some threads", toolCommand("ulimit -s 16384; ulimit -v 100000; ", "-j 16 -t out src"), thread, pictures},
        // A stack larger than the address space: no thread starts.
        {"no thread", toolCommand("ulimit -s 1000000; ulimit -v 500000; ", "-j 4 -t out src"), thread, 0},
    };
    for (const Case& c : cases) {
        for (const auto& name : test::listNames(dir.file("out"))) ::unlink(dir.file("out/" + name).c_str());
        const ToolRun r = run({"-c", c.command}, dir.path());
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.tiles) << c.name;
        EXPECT_EQ(test::listNames(dir.file("out")).size(), std::size_t(c.tiles)) << c.name;
    }
}

TEST(KelmoriteTile, ListLinesLongerThanAPathAreRefusedInBoundedMemory)
{
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        writePicture(dir.file(std::string("src/") + name), picture(20, 20, 1));
    // A path of the name with that many bytes: "./" repeated before it, and one "/" more for an odd count.
    auto pathOf = [](const std::string& name, std::size_t bytes) {
        std::string path;
        while (path.size() + 2 + name.size() <= bytes) path += "./";
        if (path.size() + name.size() < bytes) path += "/";
        return path + name;
    };
    const std::string longest = pathOf("src/a.bmp", 4095);
    const std::string tooLong = pathOf("src/b.bmp", 4096);
    ASSERT_EQ(longest.size(), 4095u);
    ASSERT_EQ(tooLong.size(), 4096u);
    // The longest line that can be a path, with a CR before its line end; one
    // byte more; a line of 150 MB, more than the memory limit lets the tool
    // keep; a name after them.
    test::writeFile(dir.file("head.txt"), longest + "\r\n" + tooLong + "\n");
    std::string limit = "ulimit -v 100000; ";
    if (test::underAddressSanitizer()) {
        std::cout << "[ memory   ] no address-space limit under AddressSanitizer\n";
        limit.clear();
    }
    const ToolRun r =
        run({"-c", limit + "{ cat head.txt; head -c 150000000 /dev/zero | tr '\\0' x; printf '\\nsrc/c.bmp\\n'; } | " +
                       toolCommand("", "--files-from - -t out")},
            dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, longest + " -> out/a_1x1.Bmp\nsrc/c.bmp -> out/c_1x1.Bmp\n");
    EXPECT_EQ(r.err, "kelmorite-tile: " + tooLong.substr(0, 60) + "...: File name too long\n" +
                         "kelmorite-tile: " + std::string(60, 'x') + "...: File name too long\n");
    EXPECT_EQ(test::listNames(dir.file("out")), (std::vector<std::string>{"a_1x1.Bmp", "c_1x1.Bmp"}));
}

TEST(KelmoriteTile, EveryTileIsMadeWithinTwentyOpenFiles)
{
    TempDir dir;
    ::mkdir(dir.file("src").c_str(), 0755);
    const int pictures = 50;
    for (int i = 0; i < pictures; ++i)
        writePicture(dir.file("src/p" + std::to_string(i) + ".bmp"), picture(20, 10, std::uint8_t(i)));
    for (const char* jobs : {"1", "4"}) {
        const std::string out = dir.file(std::string("out") + jobs);
        ::mkdir(out.c_str(), 0755);
        // The shell's limit is the hard one too: the tool cannot raise it.
        // The second run replaces every tile, holding old ones open while
        // they are freed.
        for (const char* round : {"new", "replacing"}) {
            const ToolRun r =
                run({"-c", toolCommand("ulimit -n 20; ", std::string("-j ") + jobs + " --to '" + out + "' src")},
                    dir.path());
            EXPECT_EQ(r.status, 0) << "jobs " << jobs << ", " << round;
            EXPECT_EQ(r.err, "") << "jobs " << jobs << ", " << round;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), pictures) << "jobs " << jobs << ", " << round;
            EXPECT_EQ(test::listNames(out).size(), std::size_t(pictures)) << "jobs " << jobs << ", " << round;
        }
    }
}

TEST(KelmoriteTile, SourcesThatAreNotPicturesAreRefusedAndTheirTilesKept)
{
    TempDir dir;
    writePicture(dir.file("good.bmp"), picture(20, 20, 1));
    test::writeFile(dir.file("empty.bmp"), std::string());
    ASSERT_EQ(::mkfifo(dir.file("pipe.bmp").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("device.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("good.bmp", dir.file("link.bmp").c_str()), 0);  // a link to a picture is one
    ::mkdir(dir.file("out").c_str(), 0755);
    // Each refused source has a tile from before, which must stay.
    for (const char* name : {"empty", "pipe", "device"})
        writePicture(dir.file(std::string("out/") + name + "_1x1.Bmp"), picture(30, 30, 9));
    const auto before = filesIn(dir.file("out"));

    const ToolRun r = run({"-t", "out", "empty.bmp", "pipe.bmp", "device.bmp", "link.bmp"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "link.bmp -> out/link_1x1.Bmp\n");
    EXPECT_EQ(r.err,
              "kelmorite-tile: empty.bmp: Bitmap image is not valid\n"
              "kelmorite-tile: pipe.bmp: Cannot open file \"pipe.bmp\". The file is not a regular file\n"
              "kelmorite-tile: device.bmp: Cannot open file \"device.bmp\". The file is not a regular file\n");
    Files after = filesIn(dir.file("out"));
    EXPECT_EQ(referenceDecodeFile(dir.file("out/link_1x1.Bmp")), ComposeTile(picture(20, 20, 1), 0, Background::On));
    after.erase("link_1x1.Bmp");
    EXPECT_EQ(differingFiles(after, before), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelmorite
