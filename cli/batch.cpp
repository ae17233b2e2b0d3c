// The batch run: expand the sources, name every tile first, then make the
// tiles on worker threads and report them in order.
#include "cli/batch.h"

#include "cli/failure.h"
#include "cli/open_files.h"
#include "cli/source_picture.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/pixel_limits.h"
#include "platform/system/directories.h"
#include "platform/system/errors.h"
#include "platform/system/file_system.h"
#include "platform/system/memory_budget.h"
#include "platform/system/paths.h"
#include "platform/system/write_batch.h"
#include "tile/tile_errors.h"
#include "tile/tile_save.h"
#include "tile/tile_size.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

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

// How many jobs run and how many tiles may wait in the batch, for the files
// the process may still open.
struct Capacity {
    unsigned jobs = 1;
    std::size_t most = 1;  // tiles in the batch before a job waits
};

// A tile waiting in the batch holds two open files (its temporary file and
// its directory) until it is done; a job holds up to two while it works (its
// source, then the tile's two, which go into the batch with it). A job
// starts while fewer than most tiles wait, so that every job may add its
// tile at once: at most most - 1 + jobs tiles, two files each, besides a few
// kept for the rest of the program (the directory synced at the end). Fewer
// jobs run when the files do not suffice for all; at least one job and one
// tile, whatever the limit.
Capacity fitToOpenFiles(unsigned jobs, const OpenFiles& files)
{
    constexpr std::size_t kSpare = 4, kMost = 4096;
    const std::size_t tiles = (files.left() > kSpare ? files.left() - kSpare : 0) / 2;
    Capacity capacity;
    capacity.jobs = unsigned(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(tiles, 1)));
    capacity.most = std::clamp<std::size_t>(tiles + 1 > capacity.jobs ? tiles + 1 - capacity.jobs : 1, 1, kMost);
    return capacity;
}

struct Job {
    std::string source;
    std::string target;
    Failure error;         // set before the work when the source or its name is refused
    bool worked = false;   // the tile is made and written, or failed
    bool settled = false;  // and it is durable in its place, or failed: ready to report
};

// Plans the whole run before any tile is written: every source (a DIR for
// its listed pictures) gets its tile name; no two sources write one file,
// and no tile replaces a source of the run, whatever the order of the work
// (files compared by device and inode, so that other names of a file, links
// and letter case on a case-blind file system count).
std::vector<Job> planJobs(const Options& options)
{
    std::vector<Job> jobs;
    std::set<std::string> targets;
    auto plan = [&](std::string source) {
        Job job;
        job.source = std::move(source);
        job.target = BuildTileFileName(options.targetDirectory, job.source, options.name, options.sizeChoice);
        const std::string key = std::filesystem::path(job.target).lexically_normal().string();
        if (!targets.insert(key).second) job.error = Failure::of(sameTileNameInRun(job.target));
        jobs.push_back(std::move(job));
    };
    for (const Source& source : options.sources) {
        if (source.tooLong) {
            Job job;
            job.source = source.name;
            job.error = Failure::of(sourceNameTooLong());
            jobs.push_back(std::move(job));
        } else if (!directoryExists(source.name)) {
            plan(source.name);
        } else {
            for (const auto& name : listBitmapFiles(source.name)) plan(joinPath(source.name, name));
        }
    }
    std::set<FileIdentity> sources;
    for (const Job& job : jobs)
        if (!job.target.empty())
            if (const auto identity = fileIdentity(job.source)) sources.insert(*identity);
    for (Job& job : jobs) {
        if (job.error) continue;
        const auto target = fileIdentity(job.target);
        // The tile's own source is refused by the save itself, in its own words.
        if (target && sources.count(*target) != 0 && target != fileIdentity(job.source))
            job.error = Failure::of(targetIsSourceOfRun(job.target));
    }
    return jobs;
}

// Makes the tile and writes it into the batch under the job's number; gives
// what failed. Throws nothing: a failure of any kind is the picture's.
Failure makeTile(const Options& options, const Job& job, std::size_t number, MemoryBudget& budget,
                 WriteBatch& batch) noexcept
{
    try {
        // Only the pixels the tile samples are read from the file, within
        // the memory all jobs share.
        const TileSize size = GetTileSize(options.sizeChoice);
        const SampledPicture source = readSourcePicture(job.source, {size.width, size.height}, budget);
        addTile(batch, number,
                {ComposeTile(source, options.sizeChoice, options.background), job.source, options.sizeChoice},
                job.target);
        return {};
    } catch (...) {
        return Failure::current();
    }
}

// The report on standard output. A line that cannot be written (a full
// disk, a closed output) gives one message on the error output and status 1
// at the end; the work goes on, as with other command-line tools. Lines are
// written piece by piece, so that reporting needs no memory.
class Report {
public:
    Report(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // "SOURCE -> TARGET"
    void line(const std::string& source, const std::string& target)
    {
        if (failed_) return;
        errno = 0;
        out_ << source << " -> " << target << '\n';
        check();
    }
    // Flushes; false when a line was lost.
    bool finish()
    {
        if (!failed_) {
            errno = 0;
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
        if (error != 0) writeReason(error);
        err_ << '\n';
    }
    // ": " and the system's reason. Its text takes memory: without it, the
    // line still says what failed.
    void writeReason(int error) noexcept
    {
        try {
            const std::string reason = systemReason(error);
            err_ << ": " << reason;
        } catch (...) {
        }
    }

    std::ostream& out_;
    std::ostream& err_;
    bool failed_ = false;
};

}  // namespace

int runBatch(const Options& options, std::ostream& out, std::ostream& err, bool progress)
{
    const OpenFiles files = openFilesAtStart();
    std::vector<Job> jobs = planJobs(options);
    progress = progress && !options.quiet && jobs.size() > kFewSources;
    const Capacity capacity =
        fitToOpenFiles(unsigned(std::min<std::size_t>(options.jobs, std::max<std::size_t>(jobs.size(), 1))), files);
    const std::size_t most = capacity.most;
    // Half of that starts a step at once, so that the jobs can go on meanwhile.
    const std::size_t many = std::max<std::size_t>(most / 2, 1);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    std::size_t worked = 0;
    std::atomic<std::size_t> reported{0};  // the jobs reported, in order
    // Set when a step or the commit failed as a whole (memory): the jobs
    // stop making tiles, and every job the batch did not settle fails with
    // this.
    Failure stopped;
    // Every job draws on one budget: together they never hold more than one
    // picture may.
    MemoryBudget budget(maxPixelCount() * sizeof(Pixel));
    // The tiles wait in the batch until they are durable in their place;
    // only then are they reported.
    WriteBatch batch;
    Report report(out, err);

    // Nothing in a job's loop throws, so no exception can leave a thread.
    auto work = [&]() noexcept {
        for (std::size_t i; (i = next++) < jobs.size();) {
            bool stopping = false;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return bool(stopped) || batch.pending() < most; });
                stopping = bool(stopped);
            }
            // A refused source was settled by the plan already.
            Failure error;
            if (!jobs[i].error && !stopping) error = makeTile(options, jobs[i], i, budget, batch);
            const std::lock_guard lock(mutex);
            // A tile in the batch may be settled by a step already, before
            // this lock: only a failure, which never reached the batch,
            // settles the job here. A job skipped after a stop is settled
            // with the others the batch did not settle.
            if (error) jobs[i].error = std::move(error);
            if (jobs[i].error) jobs[i].settled = true;
            jobs[i].worked = true;
            ++worked;
            // Only what the reporting thread waits for wakes it.
            if (worked == jobs.size() || batch.pending() >= many || (jobs[i].settled && i == reported))
                changed.notify_all();
        }
    };
    // Settles the jobs whose tiles are durable in place, or failed, by a step
    // or the commit. Should the step itself fail (it needs memory), the run
    // stops making tiles and the jobs not settled fail with its text.
    auto settle = [&](WriteBatch::Outcomes (WriteBatch::*finish)()) noexcept {
        WriteBatch::Outcomes outcomes;
        Failure failure;
        try {
            outcomes = (batch.*finish)();
        } catch (...) {
            failure = Failure::current();
        }
        const std::lock_guard lock(mutex);
        for (const auto& entry : outcomes) {
            Job& job = jobs[entry.first];
            try {
                raiseWriteOutcome(entry.second, job.target);
            } catch (...) {
                job.error = Failure::current();
            }
            job.settled = true;
        }
        if (failure && !stopped) stopped = std::move(failure);
        changed.notify_all();
    };
    // After the commit every tile made is settled; any job still not settled
    // lost its tile to a failed step or commit.
    auto settleTheRest = [&]() noexcept {
        const std::lock_guard lock(mutex);
        for (Job& job : jobs) {
            if (job.settled) continue;
            job.error = stopped ? stopped : Failure::unknown();
            job.settled = true;
        }
    };

    reserveOpenFiles(files.open + 2 * std::min(jobs.size(), most - 1 + capacity.jobs) + 8, files);
    int status = 0;
    std::vector<std::jthread> workers;
    workers.reserve(capacity.jobs);
    for (unsigned t = 0; t < capacity.jobs; ++t) {
        try {
            workers.emplace_back(work);
        } catch (...) {
            // The system refuses another thread (memory, a limit of
            // threads): those running make every tile; the run fails.
            writeFailure(err, Failure::current());
            status = 1;
            break;
        }
    }
    if (workers.empty()) return status;

    while (reported < jobs.size()) {
        const std::size_t i = reported;
        std::unique_lock lock(mutex);
        if (!jobs[i].settled) {
            if (worked == jobs.size()) {
                // Every tile is made: the rest become durable at once.
                lock.unlock();
                settle(&WriteBatch::commit);
                settleTheRest();
            } else if (stopped) {
                // The jobs skip what is left; then the commit.
                changed.wait(lock, [&] { return worked == jobs.size(); });
            } else {
                // Its tile is being made or waits in the batch: a step, after
                // a pause for more tiles unless many wait already.
                changed.wait_for(lock, kStepPause,
                                 [&] { return jobs[i].settled || worked == jobs.size() || batch.pending() >= many; });
                if (jobs[i].settled || worked == jobs.size()) continue;
                lock.unlock();
                settle(&WriteBatch::step);
            }
            continue;
        }
        lock.unlock();
        if (progress) err << "\r\033[K";
        if (jobs[i].error) {
            err << "kelmorite-tile: " << jobs[i].source << ": " << jobs[i].error << '\n';
            status = 1;
        } else if (!options.quiet) {
            report.line(jobs[i].source, jobs[i].target);
        }
        reported = i + 1;
        if (progress)
            err << "kelmorite-tile: " << reported << " of " << jobs.size()
                << (reported == jobs.size() ? "\r\033[K" : "") << std::flush;
    }
    if (!report.finish()) status = 1;
    return status;
}

}  // namespace kelmorite::cli
