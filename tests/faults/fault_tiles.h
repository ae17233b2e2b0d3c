// One seed of the fault tests for the batch tool: a work directory of
// pictures and older tiles, kelmorite-tile run under the fault library, and
// the checks of what it reported and left.
#pragma once

#include "tests/faults/fault_findings.h"
#include "tests/faults/fault_pictures.h"
#include "tests/faults/fault_plan.h"

#include <vector>

namespace kelmorite::faults {

// Fills run.directory/work with the pictures and, by the seed, older tiles
// of the same names (some with a second hard link, beside them or in another
// directory, some read-only), runs the tool on it under the fault library
// and adds to findings whatever breaks a promise of the write path.
void runTiles(const SeedRun& run, const std::vector<Picture>& pictures, Findings& findings);

// Names starting with ".kelmorite-" anywhere under the directory: a
// temporary file left behind, unless the programs' error output (given)
// names it as one that could not be removed.
void findHiddenNames(const std::string& directory, const std::string& errorOutput, Findings& findings);

}  // namespace kelmorite::faults
