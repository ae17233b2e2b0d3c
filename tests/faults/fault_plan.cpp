// Seeds drawn into plans.
#include "tests/faults/fault_plan.h"

#include <iterator>
#include <random>

namespace kelmorite::faults {
namespace {

// Every call the fault library fails, by its name there.
constexpr const char* kCalls[] = {"open", "write",  "pwrite",    "fsync",     "fdatasync", "syncfs", "rename",
                                  "link", "unlink", "fallocate", "ftruncate", "fchmod",    "fchown", "close"};

}  // namespace

SeedPlan planSeed(std::uint64_t seed)
{
    // The engine's output is fixed by the standard; the distributions are
    // not, so only remainders are taken.
    std::mt19937_64 random(seed);
    SeedPlan plan;
    plan.seed = seed;
    // The job count comes from the seed directly, 1 to 4: seed 6 gives 3.
    plan.jobs = unsigned(1 + seed % 4);
    // Values in [0, n); each call takes the next output of the engine, so the order of calls below
    // fixes the plan.
    const auto below = [&](std::uint64_t n) { return random() % n; };
    switch (below(3)) {
    case 0:
        // Chances are per mille, written as decimal text: here 2 to 9 for tiles and 20 to 59 for
        // settings.
        plan.tileFaults = std::to_string(2 + below(8));
        plan.settingsFaults = std::to_string(20 + below(40));
        break;
    case 1:
        plan.tileFaults = std::to_string(10 + below(30));
        plan.settingsFaults = std::to_string(60 + below(80));
        break;
    default: {
        plan.tileFaults = std::to_string(below(4));
        plan.settingsFaults = std::to_string(10 + below(20));
        // Two or three aimed calls; the same call can be drawn twice and then appears twice in the
        // list.
        const std::uint64_t aimed = 2 + below(2);
        for (std::uint64_t i = 0; i < aimed; ++i) {
            const char* call = kCalls[below(std::size(kCalls))];
            const std::uint64_t chance = 50 + below(350);
            std::string aim = ",";
            // Each aim is appended after a comma, e.g. "3" becomes "3,rename=120", and the same
            // aims go to both programs.
            aim.append(call).append("=").append(std::to_string(chance));
            plan.tileFaults += aim;
            plan.settingsFaults += aim;
        }
    }
    }
    // True for three of the four remainders.
    plan.unnamedFiles = below(4) != 0;
    return plan;
}

std::string describe(const SeedPlan& plan)
{
    // The suffix appears only when unnamed files are turned off.
    return "jobs " + std::to_string(plan.jobs) + ", faults per mille: tiles " + plan.tileFaults + ", settings " +
           plan.settingsFaults + (plan.unnamedFiles ? "" : ", no unnamed files");
}

Launch launchUnderFaults(const SeedRun& run, std::vector<std::string> argv, const std::string& program,
                         const std::string& faults, bool reports)
{
    // All programs of a run share the work directory; each gets its own base name for its output,
    // error output and log files.
    const std::string work = run.directory + "/work", base = run.directory + "/" + program;
    return Launch{
        std::move(argv),
        faultEnvironment(run.programs, work, run.plan.seed, faults, base + ".log", reports, run.plan.unnamedFiles),
        work,
        base + ".out",
        base + ".err",
        run.limit};
}

}  // namespace kelmorite::faults
