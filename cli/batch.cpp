// The batch run: expand the sources, name every tile first, then make the
// tiles on worker threads and report them in order.
#include "cli/batch.h"

#include "platform/picture/picture_file.h"
#include "platform/picture/pixel_limits.h"
#include "platform/picture/sampled_picture.h"
#include "platform/system/directories.h"
#include "platform/system/errors.h"
#include "platform/system/file_system.h"
#include "platform/system/memory_budget.h"
#include "platform/system/write_batch.h"
#include "tile/tile_errors.h"
#include "tile/tile_save.h"
#include "tile/tile_size.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelmorite::cli {
namespace {

// Up to this many sources, a run is over before a counting line helps.
constexpr std::size_t kFewSources = 3;

// Tiles are made durable together, in steps of one file system sync each
// (see WriteBatch): while tiles are being made, a step every few
// milliseconds, so that a sync finds more than a tile or two to write, while
// the disk starts writing soon and little is left to write when the last
// tile is made. A tile is reported within two steps of being made.
constexpr auto kStepPause = std::chrono::milliseconds(5);

// How many tiles may be in the batch at once. Each holds two open files (its
// temporary file and its directory) until it is done, within the process's
// limit of open files less what the jobs' sources and the rest of the program
// need.
std::size_t mostInBatch(unsigned jobs)
{
    constexpr std::uint64_t kOthers = 64, kFewest = 8, kMost = 4096;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kFewest;
    const std::uint64_t open = limit.rlim_cur == RLIM_INFINITY ? 2 * kMost : std::uint64_t(limit.rlim_cur);
    const std::uint64_t spare = open > kOthers + jobs ? open - kOthers - jobs : 0;
    return std::size_t(std::clamp(spare / 2, kFewest, kMost));
}

// Makes the process's table of open files large enough for count of them.
// The table grows as files open; grown while threads share it, each growth
// waits until every processor has passed a quiescent point, milliseconds on
// a busy machine, so it is grown once before the jobs start.
void reserveOpenFiles(std::size_t count)
{
    const int any = ::open("/", O_PATH | O_CLOEXEC);
    if (any < 0) return;
    const int last = ::fcntl(any, F_DUPFD_CLOEXEC, int(std::min<std::size_t>(count, INT_MAX)));
    if (last >= 0) ::close(last);
    ::close(any);
}

struct Job {
    std::string source;
    std::string target;
    std::optional<std::string> error;  // set before the work when the name is taken
    bool worked = false;               // the tile is made and written, or failed
    bool settled = false;              // and it is durable in its place, or failed: ready to report
};

// A DIR argument stands for its listed pictures; anything else is a FILE.
std::vector<std::string> expandSources(const std::vector<std::string>& arguments)
{
    std::vector<std::string> sources;
    for (const auto& argument : arguments) {
        if (!directoryExists(argument)) {
            sources.push_back(argument);
            continue;
        }
        const std::string prefix = argument.back() == '/' ? argument : argument + "/";
        for (const auto& name : listBitmapFiles(argument)) sources.push_back(prefix + name);
    }
    return sources;
}

// Plans the whole run before any tile is written: no two sources write one
// file, and no tile replaces a source of the run, whatever the order of
// the work (files compared by device and inode, so that other names of a
// file, links and letter case on a case-blind file system count).
std::vector<Job> planJobs(const Options& options)
{
    std::vector<Job> jobs;
    std::set<std::string> targets;
    for (auto& source : expandSources(options.sources)) {
        Job job;
        job.source = source;
        job.target = BuildTileFileName(options.targetDirectory, source, options.name, options.sizeChoice);
        const std::string key = std::filesystem::path(job.target).lexically_normal().string();
        if (!targets.insert(key).second) job.error = sameTileNameInRun(job.target).what();
        jobs.push_back(std::move(job));
    }
    std::set<FileIdentity> sources;
    for (const Job& job : jobs)
        if (const auto identity = fileIdentity(job.source)) sources.insert(*identity);
    for (Job& job : jobs) {
        if (job.error) continue;
        const auto target = fileIdentity(job.target);
        // The tile's own source is refused by the save itself, in its own words.
        if (target && sources.count(*target) != 0 && target != fileIdentity(job.source))
            job.error = targetIsSourceOfRun(job.target).what();
    }
    return jobs;
}

// One line, whatever the error's text holds: a reason on a line of its own
// joins the line with a blank.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The text of what failed, on one line; nothing when nothing did.
template <class Work>
std::optional<std::string> failure(Work&& work)
{
    try {
        work();
        return std::nullopt;
    } catch (const std::exception& e) {
        return oneLine(userMessage(e));
    }
}

// Makes the tile and writes it into the batch under the job's number.
std::optional<std::string> makeTile(const Options& options, const Job& job, std::size_t number, MemoryBudget& budget,
                                    WriteBatch& batch)
{
    return failure([&] {
        // Only the pixels the tile samples are read from the file, within
        // the memory all jobs share.
        const TileSize size = GetTileSize(options.sizeChoice);
        const SampleGrid grid{size.width, size.height};
        const SampledPicture source = loadSampledPicture(job.source, {&grid, 1}, BmpLimits{.budget = &budget});
        addTile(batch, number,
                {ComposeTile(source, options.sizeChoice, options.background), job.source, options.sizeChoice},
                job.target);
    });
}

// The report on standard output. A line that cannot be written (a full
// disk, a closed output) gives one message on the error output and status 1
// at the end; the work goes on, as with other command-line tools.
class Report {
public:
    Report(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void line(const std::string& text)
    {
        if (failed_) return;
        out_ << text << '\n';
        check();
    }
    // Flushes; false when a line was lost.
    bool finish()
    {
        if (!failed_) {
            out_.flush();
            check();
        }
        return !failed_;
    }

private:
    void check()
    {
        if (out_) return;
        const int error = errno;
        failed_ = true;
        err_ << "kelmorite-tile: write error";
        if (error != 0) err_ << ": " << systemReason(error);
        err_ << '\n';
    }

    std::ostream& out_;
    std::ostream& err_;
    bool failed_ = false;
};

}  // namespace

int runBatch(const Options& options, std::ostream& out, std::ostream& err, bool progress)
{
    std::vector<Job> jobs = planJobs(options);
    progress = progress && !options.quiet && jobs.size() > kFewSources;
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    std::size_t worked = 0;
    std::atomic<std::size_t> reported{0};  // the jobs reported, in order
    // Every job draws on one budget: together they never hold more than one
    // picture may.
    MemoryBudget budget(maxPixelCount() * sizeof(Pixel));
    // The tiles wait in the batch until they are durable in their place;
    // only then are they reported.
    WriteBatch batch;
    const std::size_t most = mostInBatch(options.jobs);
    // Half of that starts a step at once, so that the jobs can go on meanwhile.
    const std::size_t many = most / 2;
    Report report(out, err);

    auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return batch.pending() < most; });
            }
            std::optional<std::string> error = jobs[i].error;
            if (!error) error = makeTile(options, jobs[i], i, budget, batch);
            const std::lock_guard lock(mutex);
            // A tile in the batch may be settled by a step already, before
            // this lock: only a failure, which never reached the batch,
            // settles the job here.
            if (error) {
                jobs[i].error = std::move(error);
                jobs[i].settled = true;
            }
            jobs[i].worked = true;
            ++worked;
            // Only what the reporting thread waits for wakes it.
            if (worked == jobs.size() || batch.pending() >= many || (jobs[i].settled && i == reported))
                changed.notify_all();
        }
    };
    // Settles the jobs whose tiles are durable in place, or failed.
    auto settle = [&](const WriteBatch::Outcomes& outcomes) {
        const std::lock_guard lock(mutex);
        for (const auto& entry : outcomes) {
            Job& job = jobs[entry.first];
            job.error = failure([&] { raiseWriteOutcome(entry.second, job.target); });
            job.settled = true;
        }
        changed.notify_all();
    };
    const unsigned threads = unsigned(std::min<std::size_t>(options.jobs, std::max<std::size_t>(jobs.size(), 1)));
    reserveOpenFiles(std::min(jobs.size(), most) * 2 + threads + 16);
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);

    int status = 0;
    while (reported < jobs.size()) {
        const std::size_t i = reported;
        std::unique_lock lock(mutex);
        if (!jobs[i].settled) {
            if (worked == jobs.size()) {
                // Every tile is made: the rest become durable at once.
                lock.unlock();
                settle(batch.commit());
            } else {
                // Its tile is being made or waits in the batch: a step, after
                // a pause for more tiles unless many wait already.
                changed.wait_for(lock, kStepPause,
                                 [&] { return jobs[i].settled || worked == jobs.size() || batch.pending() >= many; });
                if (jobs[i].settled || worked == jobs.size()) continue;
                lock.unlock();
                settle(batch.step());
            }
            continue;
        }
        lock.unlock();
        if (progress) err << "\r\033[K";
        if (jobs[i].error) {
            err << "kelmorite-tile: " << jobs[i].source << ": " << *jobs[i].error << '\n';
            status = 1;
        } else if (!options.quiet) {
            errno = 0;
            report.line(jobs[i].source + " -> " + jobs[i].target);
        }
        reported = i + 1;
        if (progress)
            err << "kelmorite-tile: " << reported << " of " << jobs.size()
                << (reported == jobs.size() ? "\r\033[K" : "") << std::flush;
    }
    errno = 0;
    if (!report.finish()) status = 1;
    return status;
}

}  // namespace kelmorite::cli
