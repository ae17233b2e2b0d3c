// The plan of a batch run: every picture with its tile name, checked before
// any tile is written.
#pragma once

#include "cli/failure.h"
#include "cli/options.h"
#include "cli/source_list.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelmorite::cli {

// The pictures of the run in order, a DIR standing for its listed pictures,
// and those refused before any work: a list line too long to be a name, a
// tile name given to an earlier picture of the run, a tile that is another
// picture of the run (files compared by device and inode, so that other
// names of a file, links and letter case on a case-blind file system
// count), whatever the order of the work. A picture costs its name's bytes
// and a few words; the refusals are kept apart, as they are few.
struct Plan {
    SourceList pictures;
    std::unordered_map<std::size_t, Failure> refused;  // by the picture's number
};

// Plans the run over the sources, which it takes from options. Raises what
// listing a DIR raises, and std::bad_alloc.
Plan planRun(Options& options);

// The tile name of a picture (in the target directory, or with parents below
// it along the picture's path).
std::string tileOf(const Options& options, std::string_view picture);

}  // namespace kelmorite::cli
