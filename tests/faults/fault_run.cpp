// The fault tests' driver: for each seed, the batch tool and the settings
// writer run under the fault library, and what they reported and left is
// checked against the promises of the write path. See usage below.
#include "tests/faults/fault_findings.h"
#include "tests/faults/fault_pictures.h"
#include "tests/faults/fault_plan.h"
#include "tests/faults/fault_settings.h"
#include "tests/faults/fault_tiles.h"
#include "tests/support/temp_dir.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using namespace kelmorite::faults;
namespace fs = std::filesystem;

// Printed on --help to standard output, and after any argument error to standard error, in which
// case main exits with 2.
const char* const kUsage =
    "usage: fault_run --seeds FROM-TO [--seed-file FILE] [--work DIR] [--keep]\n"
    "                 [--jobs N] [--permille CHANCES] [--only tiles|settings] [--timeout SECONDS]\n"
    "                 [--tool PATH] [--settings-writer PATH] [--shim PATH]\n"
    "\n"
    "Runs kelmorite-tile and the settings writer under the fault library for\n"
    "each seed (those of the seed file first, then FROM to TO) and checks what\n"
    "they report and leave. Prints a line for each seed that finds a fault and\n"
    "keeps its directory (the work directory, the output, the fault library's\n"
    "log and findings.txt); exits 1 when any seed found one.\n"
    "\n"
    "  --seeds FROM-TO       the seeds to run (a single seed: N-N)\n"
    "  --seed-file FILE      seeds to run first, one a line; text after the seed is a comment\n"
    "  --work DIR            where the seeds' directories go (default: a new one under $TMPDIR)\n"
    "  --keep                keep the directories of seeds that pass too\n"
    "  --jobs N              the batch tool's job count (default: by the seed, 1 to 4)\n"
    "  --permille CHANCES    the fault chances for both programs, \"P\" or \"P,call=P,...\"\n"
    "                        (default: by the seed)\n"
    "  --only tiles|settings only the batch tool or only the settings writer\n"
    "  --timeout SECONDS     a program still running then is a finding (default 300)\n"
    "  --tool, --settings-writer, --shim PATH\n"
    "                        the programs (default: those of this build)\n";

// Command-line settings; a jobs count of zero and an empty permille mean the seed's own plan is
// left as it is, which main checks before each seed.
struct Options {
    std::vector<std::uint64_t> seeds;
    std::string work;
    bool keep = false;
    unsigned jobs = 0;
    std::string permille;
    bool tiles = true, settings = true;
    std::chrono::seconds limit{300};
    // The three program paths default to macros defined when this file is built; --tool,
    // --settings-writer and --shim replace them one at a time.
    Programs programs{KELMORITE_FAULT_TOOL, KELMORITE_FAULT_SETTINGS_WRITER, KELMORITE_FAULT_SHIM};
};

// Parses the whole text as an unsigned decimal number. A sign, a trailing character, an empty text
// or a value beyond 64 bits throws invalid_argument. For example, "12x" stops at 'x', so end falls
// short of the text's end and the call throws.
std::uint64_t number(const std::string& text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("not a number: \"" + text + "\"");
    return value;
}

// The seeds of a seed file: the first word of each line that has one;
// blank lines and lines starting with "#" say nothing.
std::vector<std::uint64_t> seedsOf(const std::string& file)
{
    std::vector<std::uint64_t> seeds;
    std::istringstream in(kelmorite::test::readText(file));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        // A line of only spaces fails the extraction and is skipped, and a word such as "#42" is
        // skipped whole. A line such as "42 flaky" keeps 42, while a non-numeric first word
        // throws.
        if (!(words >> first) || first[0] == '#') continue;
        seeds.push_back(number(first));
    }
    return seeds;
}

Options parse(int argc, char** argv)
{
    Options options;
    std::vector<std::uint64_t> fileSeeds, rangeSeeds;
    // Flags are read left to right. Repeated --seeds flags add to the range, while a later
    // --seed-file replaces the seeds of an earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (flag == "--keep") {
            options.keep = true;
            continue;
        }
        // Every flag other than --help and --keep takes the next argument as its value, even when
        // that argument starts with "--".
        if (i + 1 == argc) throw std::invalid_argument(flag + " needs a value");
        const std::string value = argv[++i];
        if (flag == "--seeds") {
            // The split is at the first dash, so "5-9" gives 5 and 9, while "-3" has an empty FROM
            // and throws.
            const auto dash = value.find('-');
            if (dash == std::string::npos) throw std::invalid_argument("--seeds takes FROM-TO");
            const std::uint64_t from = number(value.substr(0, dash)), to = number(value.substr(dash + 1));
            // A range spanning a million seeds or more, or one with FROM above TO, adds nothing;
            // "7-7" adds only seed 7.
            for (std::uint64_t seed = from; seed <= to && to - from < 1000000; ++seed) rangeSeeds.push_back(seed);
        } else if (flag == "--seed-file") {
            fileSeeds = seedsOf(value);
        } else if (flag == "--work") {
            options.work = value;
        } else if (flag == "--jobs") {
            // Zero keeps the seed's own job count, since main overrides only a nonzero count.
            options.jobs = unsigned(number(value));
        } else if (flag == "--permille") {
            options.permille = value;
        } else if (flag == "--only") {
            if (value != "tiles" && value != "settings") throw std::invalid_argument("--only takes tiles or settings");
            // Both flags are set each time, so the last --only wins and the two programs are never
            // both turned off.
            options.tiles = value == "tiles";
            options.settings = value == "settings";
        } else if (flag == "--timeout") {
            options.limit = std::chrono::seconds(number(value));
        } else if (flag == "--tool") {
            options.programs.tool = value;
        } else if (flag == "--settings-writer") {
            options.programs.settingsWriter = value;
        } else if (flag == "--shim") {
            options.programs.shim = value;
        } else {
            throw std::invalid_argument("unknown option " + flag);
        }
    }
    // The kept seeds first, then the range, each seed once.
    std::set<std::uint64_t> seen;
    // Seeds from the file go first and the range after. The set keeps the first occurrence, so a
    // seed in both runs once, at its place in the file.
    for (const auto* seeds : {&fileSeeds, &rangeSeeds})
        for (const auto seed : *seeds)
            if (seen.insert(seed).second) options.seeds.push_back(seed);
    // Reached, for example, by "--seeds 9-3" with no seed file.
    if (options.seeds.empty()) throw std::invalid_argument("no seed given");
    return options;
}

std::string newWorkDirectory()
{
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in place,
    // which is why it is given the string's own buffer.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelmorite-faults-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    return pattern;
}

// Removes a directory that may hold read-only files.
void removeAll(const std::string& directory)
{
    // Errors are ignored: a path that does not exist makes the iterator end at once, and
    // remove_all then does nothing.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(directory, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(directory, ignored);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "fault_run: " << e.what() << "\n\n" << kUsage;
        return 2;
    }
    // Only a work directory this run made itself can be removed at the end, and only when every
    // seed passed and --keep was not given.
    const bool madeWork = options.work.empty();
    if (madeWork) options.work = newWorkDirectory();
    fs::create_directories(options.work);

    std::vector<Picture> pictures;
    try {
        // The pictures are made once and shared by every seed's tiles run. Failing to make them is
        // a setup error with exit 2, not a finding.
        if (options.tiles) pictures = makePictures(options.programs, options.work + "/pictures");
    } catch (const std::exception& e) {
        std::cerr << "fault_run: " << e.what() << '\n';
        return 2;
    }

    // Timing starts after the pictures are made, so the per-seed average covers only the seed
    // runs.
    const auto start = std::chrono::steady_clock::now();
    std::size_t failed = 0;
    for (const auto seed : options.seeds) {
        // Each seed gets a directory named after it, for example work/seed-42 for seed 42, and a
        // plan drawn from the seed alone.
        SeedRun run{planSeed(seed), options.work + "/seed-" + std::to_string(seed), options.programs, options.limit};
        if (options.jobs != 0) run.plan.jobs = options.jobs;
        if (!options.permille.empty()) run.plan.tileFaults = run.plan.settingsFaults = options.permille;
        // Whatever an earlier run of the same seed left is removed first, so that its files are
        // not checked as this run's.
        removeAll(run.directory);
        fs::create_directories(run.directory);
        Findings findings;
        if (options.tiles) runTiles(run, pictures, findings);
        if (options.settings) runSettings(run, findings);
        // A stray temporary file is a finding unless an error line names it.
        std::string errorOutput;
        // Both error outputs are joined because either program's error line may name a temporary
        // file found under work.
        for (const char* name : {"/tiles.err", "/settings.err"})
            if (fs::exists(run.directory + name)) errorOutput += kelmorite::test::readText(run.directory + name);
        findHiddenNames(run.directory + "/work", errorOutput, findings);
        if (findings.empty()) {
            if (!options.keep) removeAll(run.directory);
            continue;
        }
        ++failed;
        kelmorite::test::writeFile(
            run.directory + "/findings.txt",
            "seed " + std::to_string(seed) + " (" + describe(run.plan) + ")\n" + findings.details());
        std::cout << "seed " << seed << " (" << describe(run.plan) << "): " << findings.summary() << "; kept in "
                  << run.directory << " (fault logs tiles.log, settings.log; findings.txt)" << std::endl;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The division never sees a zero count, since parse refuses an empty seed list.
    std::cout << "fault_run: " << options.seeds.size() << " seeds in " << seconds << " s ("
              << seconds / double(options.seeds.size()) << " s a seed)\n";
    std::cout << "faults: " << options.seeds.size() - failed << " passed, " << failed << " failed" << std::endl;
    // Otherwise the work directory is kept and its path printed; a directory given with --work is
    // always kept.
    if (failed == 0 && madeWork && !options.keep)
        removeAll(options.work);
    else
        std::cout << "fault_run: kept in " << options.work << '\n';
    // Exits with 1 when any seed found a fault, while argument and setup errors exit earlier with
    // 2.
    return failed == 0 ? 0 : 1;
}
