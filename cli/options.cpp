// Command-line parsing for kelmorite-tile.
#include "cli/options.h"

#include "platform/system/directories.h"
#include "platform/system/errors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>

#include <getopt.h>

namespace kelmorite::cli {

const char* const kUsage =
    "Usage: kelmorite-tile [OPTION]... FILE|DIR...\n"
    "  or:  kelmorite-tile [OPTION]... --files-from LIST [FILE|DIR]...\n"
    "Make the tile of each BMP picture, as the Kelmorite window does, and save it\n"
    "into DIR (default: the current directory) as NAME_1x1.Bmp and so on.\n"
    "A DIR argument stands for its .bmp files, in alphabetical order.\n"
    "\n"
    "  -s, --size=SIZE        the tile size in units of 68 pixels (two units: 139):\n"
    "                           1x1 (the default), 1x2, 2x1 or 2x2\n"
    "      --no-background    the tile alone, without the 139 x 139 magenta canvas\n"
    "      --plain-name       name the tile NAME.Bmp instead of NAME_1x1.Bmp\n"
    "  -t, --to=DIR           the directory the tiles go into\n"
    "  -j, --jobs=N           work on N pictures at once; default: one per core\n"
    "  -n, --no-clobber       keep a tile that exists; its picture is skipped\n"
    "  -u, --update           skip a picture whose tile is as new as it or newer\n"
    "      --parents          put the tile of a/b/x.bmp into DIR/a/b/, making the\n"
    "                           directories it needs (the way for trees)\n"
    "  -q, --quiet            report only errors (the progress line stays)\n"
    "      --json             a JSON object per picture on standard output:\n"
    "                           source, tile, status and error\n"
    "      --no-progress      no progress line on a terminal\n"
    "      --files-from=LIST  read more FILE|DIR names from LIST, one per line\n"
    "                           (- for standard input); an empty list does nothing\n"
    "  -0, --null             names in LIST end with a NUL byte (find -print0)\n"
    "  -h, --help             display this help and exit\n"
    "  -V, --version          output version information and exit\n"
    "\n"
    "Long options may be abbreviated where that is unambiguous (--plain, --files).\n"
    "\n"
    "Exit status:\n"
    "  0  every picture made its tile, or an empty list named none\n"
    "  1  a picture failed, or the report could not be written\n"
    "  2  a bad command line; nothing was done\n";

const char* const kVersion = "kelmorite-tile " KELMORITE_VERSION
                             "\n"
                             "Copyright (C) 2026 The Kelmorite authors\n"
                             "License: Expat <https://spdx.org/licenses/MIT.html>\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

int sizeChoiceOf(const std::string& text)
{
    static const char* const sizes[] = {"1x1", "1x2", "2x1", "2x2"};
    for (int i = 0; i < 4; ++i)
        if (text == sizes[i]) return i;
    throw UsageError("bad size \"" + text + "\": give 1x1, 1x2, 2x1 or 2x2");
}

unsigned jobsOf(const std::string& text)
{
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs == 0 || jobs > 1024)
        throw UsageError("bad job count \"" + text + "\": give a number from 1 to 1024");
    return jobs;
}

// The longest name a list may hold: a path of PATH_MAX bytes with its NUL.
constexpr std::size_t kLongestName = PATH_MAX - 1;
// How much of a name too long to be a path shows in its error line.
constexpr std::size_t kShownOfTooLong = 60;

// A name too long to be a path: its first bytes, not cut inside a UTF-8
// character, and "...".
std::string tooLongName(const std::string& name)
{
    std::size_t shown = std::min(name.size(), kShownOfTooLong);
    while (shown > 0 && shown < name.size() && (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80) --shown;
    return name.substr(0, shown) + "...";
}

// The names of a list, split at line ends or at NUL bytes; empty names are
// left out (a last line end, a blank line). A name never holds more than a
// path's bytes and a CR: what goes beyond only marks it too long. The
// names are added to sources.
void readList(const std::string& list, bool nul, SourceList& sources)
{
    std::FILE* file = list == "-" ? stdin : std::fopen(list.c_str(), "rb");
    if (file == nullptr) throw UsageError("--files-from " + list + ": " + systemReason(errno));
    std::string name;
    bool tooLong = false;
    const char separator = nul ? '\0' : '\n';
    auto endName = [&] {
        if (!nul && !tooLong && !name.empty() && name.back() == '\r') name.pop_back();
        if (tooLong || name.size() > kLongestName)
            sources.add(tooLongName(name), true);
        else if (!name.empty())
            sources.add(name);
        name.clear();
        tooLong = false;
    };
    char buffer[1 << 16];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        for (const char *at = buffer, *end = buffer + read; at != end;) {
            const char* stop = std::find(at, end, separator);
            // Room for the longest name and the CR of a CR LF line end.
            const std::size_t room = kLongestName + 1 - name.size(), given = std::size_t(stop - at);
            if (!tooLong) name.append(at, std::min(given, room));
            tooLong = tooLong || given > room;
            if (stop == end) break;
            endName();
            at = stop + 1;
        }
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    if (file != stdin) std::fclose(file);
    if (failed) throw UsageError("--files-from " + list + ": " + systemReason(error));
    if (!name.empty() || tooLong) endName();
}

// What the command line names, in its order: a source, or a list of them.
struct Named {
    std::string text;
    bool list = false;
};

// The values getopt_long returns for long options without a short letter.
enum LongOnly : int { kNoBackground = 256, kPlainName, kFilesFrom, kJson, kNoProgress, kParents };

// Read in the order given ("-" first), with ":" so that a missing value is
// told apart from an unknown option.
constexpr const char* kShortOptions = "-:s:t:j:nuq0hV";

constexpr ::option kLongOptions[] = {
    {"size", required_argument, nullptr, 's'},
    {"no-background", no_argument, nullptr, kNoBackground},
    {"plain-name", no_argument, nullptr, kPlainName},
    {"to", required_argument, nullptr, 't'},
    {"jobs", required_argument, nullptr, 'j'},
    {"no-clobber", no_argument, nullptr, 'n'},
    {"update", no_argument, nullptr, 'u'},
    {"parents", no_argument, nullptr, kParents},
    {"quiet", no_argument, nullptr, 'q'},
    {"json", no_argument, nullptr, kJson},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"null", no_argument, nullptr, '0'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// "--size" for 's' given as a long option, "-s" given as a short one.
std::string optionName(int value, bool givenLong)
{
    if (!givenLong) return std::string("-") + char(value);
    for (const ::option* o = kLongOptions; o->name != nullptr; ++o)
        if (o->val == value) return std::string("--") + o->name;
    return "?";
}

// The usage error for an argument getopt_long refused ('?' or ':').
UsageError refusal(int code, const std::string& argument, int value)
{
    const bool givenLong = argument.rfind("--", 0) == 0;
    if (code == ':') return UsageError(optionName(value, givenLong) + " needs a value");
    if (!givenLong) return UsageError("unknown option " + optionName(value, false));
    if (value != 0) return UsageError(optionName(value, true) + " takes no value");
    // An unknown long option or an abbreviation of several: getopt_long
    // tells them apart only in its own printed message, so the candidates
    // are looked up here, as it does.
    const std::string typed = argument.substr(0, argument.find('='));
    std::string candidates;
    int count = 0;
    for (const ::option* o = kLongOptions; o->name != nullptr; ++o) {
        const std::string name = std::string("--") + o->name;
        if (name.rfind(typed, 0) != 0) continue;
        candidates += " '" + name + "'";
        ++count;
    }
    if (count < 2) return UsageError("unknown option " + typed);
    return UsageError("option '" + typed + "' is ambiguous; possibilities:" + candidates);
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments, unsigned defaultJobs)
{
    Options options;
    options.jobs = defaultJobs == 0 ? 1 : defaultJobs;
    std::vector<Named> named;
    bool nul = false;

    // getopt_long takes a writable argv ending with a null pointer; it does
    // not reorder it when it reads in order.
    std::string program = "kelmorite-tile";
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv{program.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = int(argv.size() - 1);
    ::optind = 0;  // a whole new scan, as for a new program
    ::opterr = 0;
    while (true) {
        // The argument getopt_long reads next (a group of short options
        // takes several calls).
        const int at = std::max(::optind, 1);
        const int code = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (code == -1) break;
        switch (code) {
        case 1: named.push_back({::optarg, false}); break;
        case 's': options.sizeChoice = sizeChoiceOf(::optarg); break;
        case 't': options.targetDirectory = ::optarg; break;
        case 'j': options.jobs = jobsOf(::optarg); break;
        case kFilesFrom: named.push_back({::optarg, true}); break;
        case kNoBackground: options.background = Background::Off; break;
        case kPlainName: options.name = TileName::Plain; break;
        case 'n': options.noClobber = true; break;
        case 'u': options.update = true; break;
        case kParents: options.parents = true; break;
        case 'q': options.quiet = true; break;
        case kJson: options.json = true; break;
        case kNoProgress: options.progress = false; break;
        case '0': nul = true; break;
        case 'h': options.help = true; break;
        case 'V': options.version = true; break;
        default: throw refusal(code, argv[std::size_t(at)], ::optopt);
        }
    }
    // What follows "--" is names only.
    for (int i = ::optind; i < argc; ++i) named.push_back({argv[std::size_t(i)], false});

    if (options.help || options.version) return options;
    bool listed = false;
    for (const Named& n : named) {
        if (!n.list) {
            // No picture is read from standard input; a file named "-" is "./-".
            if (n.text == "-")
                throw UsageError("- is not a picture: give --files-from - to read names from standard input");
            options.sources.add(n.text);
            continue;
        }
        listed = true;
        readList(n.text, nul, options.sources);
    }
    options.sources.shrinkToFit();
    // An empty list is a run with nothing to do; no name at all is a mistake.
    if (!listed && options.sources.empty()) throw UsageError("no picture given");
    // With --parents the run makes the directories, DIR too.
    if (!options.parents && !directoryExists(options.targetDirectory))
        throw UsageError("--to " + options.targetDirectory + ": not a directory");
    return options;
}

}  // namespace kelmorite::cli
