// What a seed of the fault tests does: the batch tool's job count and the
// chances of a fault for each call, all drawn from the seed alone.
#pragma once

#include "tests/faults/fault_process.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kelmorite::faults {

struct SeedPlan {
    std::uint64_t seed = 0;
    unsigned jobs = 1;
    // The fault library's chances (KELMORITE_FAULT_PERMILLE): a chance for
    // every call, then higher ones for the calls a seed aims at.
    std::string tileFaults;
    std::string settingsFaults;  // higher: the settings writer makes few calls
    // False for a quarter of the seeds: the file system refuses unnamed
    // temporary files, so that hidden names are made from the start.
    bool unnamedFiles = true;
};

// A third of the seeds spread few faults over every call, a third more, and
// a third aim at two or three calls, so that faults that need two failures
// in one write (a failed rename, then a failed removal) come up too.
SeedPlan planSeed(std::uint64_t seed);

// "jobs 2, faults per mille: tiles 5,rename=300, settings 40,rename=300"
std::string describe(const SeedPlan& plan);

// One seed's run: its plan, its directory and the programs.
struct SeedRun {
    SeedPlan plan;
    std::string directory;  // kept when the seed finds a fault
    Programs programs;
    std::chrono::seconds limit{300};
};

// A program of the seed's run, under the fault library with the chances
// given, in the run's work directory; its output, error output and the
// library's log go to PROGRAM.out, PROGRAM.err and PROGRAM.log in the run's
// directory.
// With reports, the library checks the program's "X -> PATH" lines.
Launch launchUnderFaults(const SeedRun& run, std::vector<std::string> argv, const std::string& program,
                         const std::string& faults, bool reports);

}  // namespace kelmorite::faults
