// The batch run of kelmorite-tile: a tile for every source, in order.
#pragma once

#include "cli/options.h"

#include <iosfwd>

namespace kelmorite::cli {

// Makes and saves the tile of every source, spreading the work over
// options.jobs threads. Writes "SOURCE -> TARGET" to out for each tile
// written (unless quiet; with options.json, a JSON object for every picture
// instead) and "kelmorite-tile: SOURCE: <error>" to err for each failure,
// both in the order of the sources whatever the threads do, names escaped so
// that each takes one line. With progress (err is a terminal) and
// options.progress, and more than a few sources, err also gets a progress
// line, rewritten in place, quiet or not. Fewer jobs run where the open files the
// process may have do not suffice for all. A thread that cannot be started
// gives one line "kelmorite-tile: <error>" on err; the jobs already running
// make every tile (none when no job could start). Once the jobs run nothing
// is thrown; before, a failed allocation (planning a long list) may be.
// Gives the exit status: 0 when every source made its tile and its line was
// written, 1 otherwise.
int runBatch(Options options, std::ostream& out, std::ostream& err, bool progress);

}  // namespace kelmorite::cli
