// Command-line parsing for kelmorite-tile.
#include "cli/options.h"

#include "platform/system/directories.h"
#include "platform/system/errors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>

namespace kelmorite::cli {

const char* const kUsage =
    "usage: kelmorite-tile [-s 1x1|1x2|2x1|2x2] [--no-background] [--plain-name]\n"
    "                      [-t DIR] [-j N] [-q] [--files-from LIST [-0]] FILE|DIR...\n"
    "\n"
    "Makes a tile of each BMP picture, as the Kelmorite window does, and saves it\n"
    "into DIR (default: the current directory) as NAME_1x1.Bmp and so on.\n"
    "A DIR argument stands for its .bmp files, in alphabetical order.\n"
    "\n"
    "  -s, --size S          the tile size in units of 68 pixels (two units: 139); default 1x1\n"
    "      --no-background   the tile alone, without the 139 x 139 magenta canvas\n"
    "      --plain-name      name the tile NAME.Bmp instead of NAME_1x1.Bmp\n"
    "  -t, --to DIR          the directory the tiles go into\n"
    "  -j, --jobs N          work on N pictures at once; default: the number of cores\n"
    "  -q, --quiet           report only errors\n"
    "      --files-from LIST read more FILE|DIR names from LIST (- for standard input),\n"
    "                        one per line\n"
    "  -0, --null            names in LIST end with a NUL byte (find -print0), not a line end\n"
    "  -h, --help            this text\n"
    "  -V, --version         the program's version\n"
    "\n"
    "Exit status: 0 when every picture made its tile, 1 when any failed, 2 for a\n"
    "bad command line.\n";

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
Source tooLongName(const std::string& name)
{
    std::size_t shown = std::min(name.size(), kShownOfTooLong);
    while (shown > 0 && shown < name.size() && (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80) --shown;
    return {name.substr(0, shown) + "...", true};
}

// The names of a list, split at line ends or at NUL bytes; empty names are
// left out (a last line end, a blank line). A name never holds more than a
// path's bytes and a CR: what goes beyond only marks it too long.
std::vector<Source> readList(const std::string& list, bool nul)
{
    std::FILE* file = list == "-" ? stdin : std::fopen(list.c_str(), "rb");
    if (file == nullptr) throw UsageError("--files-from " + list + ": " + systemReason(errno));
    std::vector<Source> names;
    std::string name;
    bool tooLong = false;
    const char separator = nul ? '\0' : '\n';
    auto endName = [&] {
        if (!nul && !tooLong && !name.empty() && name.back() == '\r') name.pop_back();
        if (tooLong || name.size() > kLongestName)
            names.push_back(tooLongName(name));
        else if (!name.empty())
            names.push_back({std::move(name)});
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
    return names;
}

// What the command line names, in its order: a source, or a list of them.
struct Named {
    std::string text;
    bool list = false;
};

struct Parser {
    explicit Parser(const std::vector<std::string>& given) : arguments(given) {}

    const std::vector<std::string>& arguments;
    std::size_t i = 0;
    Options options;
    std::vector<Named> named;
    bool nul = false;

    // Applies one option; value is what follows it, when it takes one.
    void apply(const std::string& name, const std::function<std::string()>& value, bool hasValue)
    {
        auto noValue = [&] {
            if (hasValue) throw UsageError(name + " takes no value");
        };
        if (name == "--size" || name == "-s") {
            options.sizeChoice = sizeChoiceOf(value());
        } else if (name == "--to" || name == "-t") {
            options.targetDirectory = value();
        } else if (name == "--jobs" || name == "-j") {
            options.jobs = jobsOf(value());
        } else if (name == "--files-from") {
            named.push_back({value(), true});
        } else if (name == "--no-background") {
            noValue();
            options.background = Background::Off;
        } else if (name == "--plain-name") {
            noValue();
            options.name = TileName::Plain;
        } else if (name == "--quiet" || name == "-q") {
            noValue();
            options.quiet = true;
        } else if (name == "--null" || name == "-0") {
            noValue();
            nul = true;
        } else if (name == "--help" || name == "-h") {
            noValue();
            options.help = true;
        } else if (name == "--version" || name == "-V") {
            noValue();
            options.version = true;
        } else {
            throw UsageError("unknown option " + name);
        }
    }

    // "--name value" and "--name=value" alike.
    void longOption(std::string argument)
    {
        std::optional<std::string> attached;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            attached = argument.substr(equals + 1);
            argument.resize(equals);
        }
        apply(
            argument, [&] { return attached ? *attached : next(argument); }, attached.has_value());
    }

    // "-j 4", "-j4" and groups of flags such as "-q0".
    void shortOptions(const std::string& argument)
    {
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const std::string name = std::string("-") + argument[at];
            bool tookValue = false;
            apply(
                name,
                [&] {
                    tookValue = true;
                    return at + 1 < argument.size() ? argument.substr(at + 1) : next(name);
                },
                false);
            if (tookValue) return;
        }
    }

    std::string next(const std::string& option)
    {
        if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
        return arguments[++i];
    }
};

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments, unsigned defaultJobs)
{
    Parser parser(arguments);
    parser.options.jobs = defaultJobs == 0 ? 1 : defaultJobs;
    bool optionsEnd = false;
    for (; parser.i < arguments.size(); ++parser.i) {
        const std::string& argument = arguments[parser.i];
        if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-")
            parser.named.push_back({argument, false});
        else if (argument == "--")
            optionsEnd = true;
        else if (argument[1] == '-')
            parser.longOption(argument);
        else
            parser.shortOptions(argument);
    }
    Options options = std::move(parser.options);
    if (options.help || options.version) return options;
    for (const Named& n : parser.named) {
        if (!n.list) {
            options.sources.push_back({n.text});
            continue;
        }
        for (auto& name : readList(n.text, parser.nul)) options.sources.push_back(std::move(name));
    }
    if (options.sources.empty()) throw UsageError("no picture given");
    if (!directoryExists(options.targetDirectory))
        throw UsageError("--to " + options.targetDirectory + ": not a directory");
    return options;
}

}  // namespace kelmorite::cli
