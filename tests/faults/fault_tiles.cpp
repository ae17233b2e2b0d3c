// The batch tool under faults: set-up, run and checks.
#include "tests/faults/fault_tiles.h"

#include "platform/picture/bmp_writer.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite::faults {
namespace {

namespace fs = std::filesystem;

// What the target directory held for a picture before the run.
struct OldTile {
    // None means the target did not exist before the run, LinkedOutside has a second hard link
    // under the links directory, LinkedBeside has one in the tiles directory itself with a ".link"
    // suffix, and ReadOnly is left at mode 0444.
    enum Kind { None, Plain, LinkedOutside, LinkedBeside, ReadOnly } kind = None;
    std::vector<std::uint8_t> bytes;
    std::string link;  // the second name of a linked tile
};

// An older tile: a valid picture of another size and colour than the new
// tile, so that a tile cut short or grown shows.
std::vector<std::uint8_t> olderTile(std::mt19937_64& random, const std::optional<std::vector<std::uint8_t>>& newTile)
{
    // Each older tile draws one of these sizes, then keeps drawing a colour until its encoding
    // differs from the new tile's bytes; with no new tile the first draw is returned.
    static const int sizes[][2] = {{50, 50}, {139, 139}, {139, 70}, {200, 200}, {68, 68}};
    const auto* size = sizes[random() % std::size(sizes)];
    for (;;) {
        const auto fill = rgb(std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()));
        auto bytes = encodeBmp32(Bitmap(size[0], size[1], fill));
        if (!newTile || bytes != *newTile) return bytes;
    }
}

// A missing file gives no lines rather than an error, so a run that never wrote its output still
// passes through the checks.
std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::error_code missing;
    if (!fs::exists(path, missing)) return lines;
    std::istringstream in(test::readText(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// lstat is used so that a symbolic link, a directory or a missing path all count as no content;
// only a regular file's bytes are returned.
std::optional<std::vector<std::uint8_t>> contentOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return test::readFile(path);
}

// What a picture's run reported: its "SOURCE -> TARGET" lines and its error texts.
struct Reports {
    // done counts standard-output lines naming this picture, and errors holds the text after
    // "SOURCE: " on each error line for it.
    int done = 0;
    std::vector<std::string> errors;
};

}  // namespace

// Every entry whose name starts with ".kelmorite-", at any depth, must be named in the error
// output by exactly this message, or it is reported with its path relative to the directory;
// iterator errors end the walk silently.
void findHiddenNames(const std::string& directory, const std::string& errorOutput, Findings& findings)
{
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(directory, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->path().filename().string().rfind(".kelmorite-", 0) != 0) continue;
        const std::string named = "The temporary file \"" + it->path().string() + "\" could not be removed";
        if (errorOutput.find(named) == std::string::npos)
            findings.add("a hidden temporary file is left unreported", fs::relative(it->path(), directory).string());
    }
}

void runTiles(const SeedRun& run, const std::vector<Picture>& pictures, Findings& findings)
{
    // The generator is seeded only from the plan's seed, so a rerun of the same seed draws the
    // same old tiles, kinds and colours in the same order; adding or reordering draws below
    // changes every later set-up.
    std::mt19937_64 random(run.plan.seed * 0x9E3779B97F4A7C15ull + 1);
    const std::string work = run.directory + "/work";
    const std::string sources = work + "/src", tiles = work + "/tiles", links = work + "/links";
    for (const auto& directory : {sources, tiles, links}) fs::create_directories(directory);

    std::vector<OldTile> olds(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& picture = pictures[i];
        test::writeFile(sources + "/" + picture.name, picture.bytes);
        OldTile& old = olds[i];
        // About 15 in 100 pictures get no old tile: the kind stays None, bytes stay empty and no
        // link is made.
        if (random() % 100 < 15) continue;  // a new tile
        const std::string target = tiles + "/" + picture.tileName;
        old.bytes = olderTile(random, picture.tile);
        test::writeFile(target, old.bytes);
        ::chmod(target.c_str(), 0644);
        // Among pictures with an old tile, draws 0 to 9 give LinkedOutside, 10 to 16 LinkedBeside,
        // 17 to 24 ReadOnly and 25 to 99 Plain.
        const auto kind = random() % 100;
        if (kind < 10) {
            old.kind = OldTile::LinkedOutside;
            old.link = links + "/" + picture.tileName;
        } else if (kind < 17) {
            old.kind = OldTile::LinkedBeside;
            old.link = target + ".link";
        } else if (kind < 25) {
            old.kind = OldTile::ReadOnly;
            ::chmod(target.c_str(), 0444);
        } else {
            old.kind = OldTile::Plain;
        }
        // The link is made after the chmod, so both names share the 0644 mode; ReadOnly and Plain
        // tiles have an empty link and get none.
        if (!old.link.empty()) fs::create_hard_link(target, old.link);
    }

    const std::string log = run.directory + "/tiles.log";
    const Launch launch =
        launchUnderFaults(run, {run.programs.tool, "-j", std::to_string(run.plan.jobs), "--to", tiles, sources},
                          "tiles", run.plan.tileFaults, true);
    const Ending ending = runProgram(launch);
    // A hang or a signal is a finding of its own, and the checks below that need a normal exit are
    // skipped in that case.
    if (ending.hung || ending.signal != 0) findings.add("kelmorite-tile " + describe(ending, launch), "");

    // The report: one line for every picture, on standard output when its
    // tile is done, on the error output when it failed; nothing else.
    std::map<std::string, std::size_t> bySource;
    for (std::size_t i = 0; i < pictures.size(); ++i) bySource[sources + "/" + pictures[i].name] = i;
    std::vector<Reports> reports(pictures.size());
    // A line such as "W/src/a.bmp -> W/tiles/a.tile" counts for a.bmp only when its target is
    // exactly that picture's tile path; the npos test comes first so the substring after the arrow
    // is never taken without one.
    for (const auto& line : linesOf(launch.outPath)) {
        const auto arrow = line.find(" -> ");
        const auto found = bySource.find(line.substr(0, arrow));
        if (arrow == std::string::npos || found == bySource.end() ||
            line.substr(arrow + 4) != tiles + "/" + pictures[found->second].tileName) {
            findings.add("standard output holds a line that is no report", line);
            continue;
        }
        ++reports[found->second].done;
    }
    const std::string program = "kelmorite-tile: ", errorStart = program + sources + "/";
    bool anyError = false;
    std::vector<std::string> others;
    for (const auto& line : linesOf(launch.errPath)) {
        // The search for ": " starts past the "kelmorite-tile: SRC/" prefix, so the program's own
        // colon is skipped: "kelmorite-tile: W/src/a.bmp: cannot read" gives key "W/src/a.bmp" and
        // text "cannot read".
        const auto colon = line.find(": ", errorStart.size());
        const auto found = line.rfind(errorStart, 0) == 0 && colon != std::string::npos
                               ? bySource.find(line.substr(program.size(), colon - program.size()))
                               : bySource.end();
        if (found != bySource.end()) {
            reports[found->second].errors.push_back(line.substr(colon + 2));
            anyError = true;
        } else if (line.rfind("kelmorite-tile: write error", 0) == 0) {
            anyError = true;
        } else {
            others.push_back(line);
        }
    }
    if (!others.empty())
        findings.add("the error output holds more than error lines",
                     std::to_string(others.size()) + " lines, the first: " + others.front());
    // With any error line the expected status is 1, otherwise 0; this is only checked when the
    // tool exited on its own.
    if (!ending.hung && ending.signal == 0 && ending.status != (anyError ? 1 : 0))
        findings.add("wrong exit status",
                     std::to_string(ending.status) + (anyError ? " with" : " without") + " error lines");

    std::set<std::string> expectedNames;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& picture = pictures[i];
        const OldTile& old = olds[i];
        const Reports& report = reports[i];
        const std::string target = tiles + "/" + picture.tileName;
        expectedNames.insert(picture.tileName);
        // A beside link lives in the tiles directory, so its ".link" name is expected there too.
        if (!old.link.empty() && old.kind == OldTile::LinkedBeside) expectedNames.insert(picture.tileName + ".link");

        if (test::readFile(sources + "/" + picture.name) != picture.bytes)
            findings.add("a source picture changed", picture.name);
        // Each picture needs exactly one report line; a missing one is only blamed on the tool
        // when it exited normally.
        const std::size_t lines = std::size_t(report.done) + report.errors.size();
        if (lines == 0 && !ending.hung && ending.signal == 0)
            findings.add("a picture has no report line", picture.name);
        if (lines > 1) findings.add("a picture has more than one report line", picture.name);

        const auto now = contentOf(target);
        // For a picture with no old tile, "old" means no regular file at the target; otherwise it
        // means the old bytes are still there. "New" needs the tile produced by the run without
        // faults.
        const bool isOld = old.kind == OldTile::None ? !now.has_value() : now && *now == old.bytes;
        const bool isNew = now && picture.tile && *now == *picture.tile;
        if (report.done > 0) {
            if (!picture.tile)
                findings.add("reported done, but the run without faults refuses the picture", picture.name);
            else if (!isNew)
                findings.add("reported done, but the tile is not the new one", picture.tileName);
        }
        // A failure must leave the tile either untouched or fully new, unless its error text says
        // it may be damaged.
        for (const auto& text : report.errors)
            if (!isOld && !isNew && text.find("may be damaged") == std::string::npos)
                findings.add("failed and left the tile neither old nor new",
                             picture.tileName + " (" + (now ? std::to_string(now->size()) + " bytes" : "missing") +
                                 "): " + text);

        // stat follows links, unlike contentOf, and gives the mode and inode checked below.
        struct stat info {};
        const bool exists = ::stat(target.c_str(), &info) == 0;
        // A read-only tile must keep its bytes and mode 0444 and must never be reported done; any
        // other old tile that still exists must keep 0644.
        if (old.kind == OldTile::ReadOnly) {
            if (!isOld || !exists || (info.st_mode & 07777) != 0444)
                findings.add("a read-only tile changed", picture.tileName);
            if (report.done > 0) findings.add("a read-only tile reported done", picture.tileName);
        } else if (old.kind != OldTile::None && exists && (info.st_mode & 07777) != 0644) {
            findings.add("a tile's permission bits changed", picture.tileName);
        }
        if (!old.link.empty()) {
            struct stat second {};
            // The second name must still be the same inode on the same device, and its content
            // must match the target's, where both missing also counts as matching.
            const bool linked = exists && ::stat(old.link.c_str(), &second) == 0 && second.st_ino == info.st_ino &&
                                second.st_dev == info.st_dev;
            if (!linked || contentOf(old.link) != now)
                findings.add("a tile's second hard link no longer shares it", picture.tileName);
        }
    }
    // Names starting with ".kelmorite-" are left to findHiddenNames; any other name outside the
    // expected set is a finding.
    for (const auto& name : test::listNames(tiles))
        if (expectedNames.count(name) == 0 && name.rfind(".kelmorite-", 0) != 0)
            findings.add("an unexpected file in the target directory", name);

    // A tile reported done must be durable: the fault library logs a report
    // line whose file's bytes or name a sync has not made durable (or that a
    // failed sync lost).
    for (const auto& line : linesOf(log))
        if (line.rfind("undurable\t", 0) == 0) {
            // Lines look like "undurable\tPATH\tDETAIL"; 10 is the length of "undurable\t", so the
            // path runs from there to the next tab and only its file name is reported.
            const auto tab = line.find('\t', 10);
            findings.add("reported done before the tile was durable",
                         fs::path(line.substr(10, tab - 10)).filename().string() + ": " + line.substr(tab + 1));
        }
}

}  // namespace kelmorite::faults
