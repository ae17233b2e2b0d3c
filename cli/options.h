// The command line of kelmorite-tile.
#pragma once

#include "cli/source_list.h"
#include "tile/compose_tile.h"
#include "tile/tile_file_name.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kelmorite::cli {

struct Options {
    int sizeChoice = 0;                      // as the window starts: 1 x 1,
    Background background = Background::On;  // with the background,
    TileName name = TileName::Resized;       // and the resized name
    std::string targetDirectory = ".";
    unsigned jobs = 1;
    bool quiet = false;      // no report lines; errors and the progress line still show
    bool json = false;       // a JSON object per picture on standard output instead of report lines
    bool progress = true;    // the progress line on a terminal (--no-progress turns it off)
    bool noClobber = false;  // a tile that exists is kept, never replaced: its picture is skipped
    bool update = false;     // a picture whose tile is at least as new as it is skipped
    bool parents = false;    // a tile goes below DIR along its source's path (a/b/x.bmp: DIR/a/b/)
    bool help = false;
    bool version = false;
    // FILE or DIR arguments and the names of --files-from lists, in order; a
    // list line too long to be a path is its start and "...", marked too long
    // (refused in the run as a name no file can have).
    SourceList sources;
};

// A command line that cannot be run; what() says why, in one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The --help text (lines of at most 80 columns, in the layout help2man
// reads) and the --version text (the first line "kelmorite-tile VERSION",
// then the licence).
extern const char* const kUsage;
extern const char* const kVersion;

// Reads the arguments after the program name with getopt_long, in their
// order: long options take their value as the next argument or after "=" and
// may be abbreviated where that is unambiguous; short ones take it as the
// next argument or joined ("-j4"), and short options without a value may be
// grouped ("-q0"); "--" ends the options.
// A --files-from list (a file, or "-" for standard input) holds sources one
// per line, or separated by NUL bytes with -0; its names take the list's
// place among the arguments. A name longer than a path can be (PATH_MAX
// bytes with its NUL) is kept as its first bytes, marked too long, and the
// rest of it is read past without being kept: a line takes bounded memory
// however long it is. Lists that hold no name give no sources and no error.
// Raises UsageError for an unknown or ambiguous option, a missing or
// unwanted value, a bad size or job count, "-" as a source, a list that
// cannot be read, no source and no list, or a --to that is not a directory
// (with --parents, a --to that does not exist yet is made by the run).
// jobs defaults to defaultJobs.
Options parseOptions(const std::vector<std::string>& arguments, unsigned defaultJobs);

}  // namespace kelmorite::cli
