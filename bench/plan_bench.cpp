// The planning of a kelmorite-tile run on its own: the command line read
// (the --files-from list too), then the run planned, as the tool does before
// any tile is made. Prints the time of each and the process's peak resident
// memory.
// Usage: plan_bench [kelmorite-tile options and sources]
#include "cli/options.h"
#include "cli/run_plan.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    using namespace kelmorite::cli;
    using Clock = std::chrono::steady_clock;
    try {
        const auto start = Clock::now();
        Options options = parseOptions({argv + 1, argv + argc}, 1);
        const auto read = Clock::now();
        const Plan plan = planRun(options);
        const auto planned = Clock::now();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](auto duration) { return std::chrono::duration<double, std::milli>(duration).count(); };
        std::printf(
            "%zu pictures (%zu refused): list read in %.0f ms, planned in %.0f ms, together %.0f ms; "
            "peak %ld KiB\n",
            plan.pictures.size(), plan.refused.size(), ms(read - start), ms(planned - read), ms(planned - start),
            long(usage.ru_maxrss));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plan_bench: %s\n", error.what());
        return 1;
    }
}
