// The batch run in its steps: the plan expands the sources and names every
// tile first; the work makes the tiles on worker threads into a batch of
// writes; settling makes them durable in steps; the report gives them in the
// order of the sources.
#include "cli/batch.h"

#include "cli/failure.h"
#include "cli/json_record.h"
#include "cli/open_files.h"
#include "cli/progress_line.h"
#include "cli/shown_text.h"
#include "cli/source_picture.h"
#include "cli/tile_skip.h"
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

// How many jobs run, how many tiles may wait in the batch and how many
// replaced tiles the batch may hold open while they are freed, for the files
// the process may still open.
struct Capacity {
    unsigned jobs = 1;
    std::size_t most = 1;       // tiles in the batch before a job waits
    std::size_t releasing = 0;  // replaced tiles held open (WriteBatch)
};

// A tile waiting in the batch holds two open files (its temporary file and
// its directory) until it is done; a job holds up to two while it works (its
// source, then the tile's two, which go into the batch with it). A job
// starts while fewer than most tiles wait, so that every job may add its
// tile at once: at most most - 1 + jobs tiles, two files each, besides a few
// kept for the rest of the program (the directory synced at the end). A
// quarter of the rest, up to kMostReleasing, holds replaced tiles while they
// are freed. Fewer jobs run when the files do not suffice for all; at least
// one job and one tile, whatever the limit.
Capacity fitToOpenFiles(unsigned jobs, const OpenFiles& files)
{
    constexpr std::size_t kSpare = 4, kMost = 4096, kMostReleasing = 1024;
    const std::size_t left = files.left() > kSpare ? files.left() - kSpare : 0;
    Capacity capacity;
    capacity.releasing = std::min(left / 4, kMostReleasing);
    const std::size_t tiles = (left - capacity.releasing) / 2;
    capacity.jobs = unsigned(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(tiles, 1)));
    capacity.most = std::clamp<std::size_t>(tiles + 1 > capacity.jobs ? tiles + 1 - capacity.jobs : 1, 1, kMost);
    return capacity;
}

struct Job {
    std::string source;
    std::string target;
    Failure error;         // set before the work when the source or its name is refused
    bool skipped = false;  // its tile is kept as it is (-n, -u): nothing is written
    bool worked = false;   // the tile is made and written, or failed
    bool settled = false;  // and it is durable in its place, or failed: ready to report
};

// Names the tile of every source, a DIR standing for its listed pictures; a
// tile name given to an earlier source of the run is refused.
std::vector<Job> nameTiles(const Options& options)
{
    std::vector<Job> jobs;
    std::set<std::string> targets;
    auto plan = [&](std::string source) {
        Job job;
        job.source = std::move(source);
        job.target =
            BuildTileFileName(tileDirectoryOf(options, job.source), job.source, options.name, options.sizeChoice);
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
    return jobs;
}

// Refuses every tile that is a source of the run, files compared by device
// and inode, so that other names of a file, links and letter case on a
// case-blind file system count.
void refuseSourcesAsTargets(std::vector<Job>& jobs)
{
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
}

// The whole run, planned before any tile is written: every source with its
// tile name, no two sources writing one file and no tile replacing a source
// of the run, whatever the order of the work; and how many jobs run.
struct Plan {
    std::vector<Job> jobs;
    Capacity capacity;
};

// Plans the run and grows the table of open files for it once, before the
// jobs start.
Plan planRun(const Options& options)
{
    const OpenFiles files = openFilesAtStart();
    Plan plan;
    plan.jobs = nameTiles(options);
    refuseSourcesAsTargets(plan.jobs);
    const std::size_t jobs = plan.jobs.size();
    plan.capacity =
        fitToOpenFiles(unsigned(std::min<std::size_t>(options.jobs, std::max<std::size_t>(jobs, 1))), files);
    reserveOpenFiles(
        files.open + 2 * std::min(jobs, plan.capacity.most - 1 + plan.capacity.jobs) + plan.capacity.releasing + 8,
        files);
    return plan;
}

// Makes the tile and writes it into the batch under the job's number; gives
// what failed, and sets kept when a tile that appeared meanwhile is kept
// instead. Throws nothing: a failure of any kind is the picture's.
Failure makeTile(const Options& options, const Job& job, std::size_t number, MemoryBudget& budget, WriteBatch& batch,
                 bool& kept) noexcept
{
    try {
        makeTileDirectories(options, job.target);
        // Only the pixels the tile samples are read from the file, within
        // the memory all jobs share.
        const TileSize size = GetTileSize(options.sizeChoice);
        const SampledPicture source = readSourcePicture(job.source, {size.width, size.height}, budget);
        // A file that appeared under the name since the look is kept (-n).
        kept = !addTile(batch, number,
                        {ComposeTile(source, options.sizeChoice, options.background), job.source, options.sizeChoice},
                        job.target);
        return {};
    } catch (const std::exception& error) {
        return Failure::of(error);
    } catch (...) {
        return Failure::current();
    }
}

// The jobs of a run as the worker threads make their tiles and the reporting
// thread settles them: the tiles wait in the batch until they are durable in
// their place, and only then are they reported. Nothing here throws, so no
// exception can leave a thread.
class Run {
public:
    Run(const Options& options, Plan plan)
        : options_(options),
          jobs_(std::move(plan.jobs)),
          most_(plan.capacity.most),
          many_(std::max<std::size_t>(most_ / 2, 1)),
          batch_(options.noClobber, plan.capacity.releasing)
    {
    }

    std::size_t size() const { return jobs_.size(); }
    // A settled job: read by the reporting thread, which alone settles jobs.
    const Job& job(std::size_t i) const { return jobs_[i]; }

    // A worker thread: makes the tiles of the jobs not yet taken, one at a
    // time, while the batch has room for them.
    void work() noexcept
    {
        for (std::size_t i; (i = next_++) < jobs_.size();) {
            const bool stopping = waitForRoom();
            // A refused source was settled by the plan already.
            // A picture whose tile is kept or up to date is looked at only.
            Failure error;
            bool skipped = false;
            if (!jobs_[i].error && !stopping) {
                skipped = skipsPicture(options_, jobs_[i].source, jobs_[i].target);
                if (!skipped) error = makeTile(options_, jobs_[i], i, budget_, batch_, skipped);
            }
            worked(i, std::move(error), skipped);
        }
    }

    // The reporting thread: returns once job i is settled, stepping the
    // batch while tiles are being made and committing it once every job is
    // worked.
    void awaitSettled(std::size_t i) noexcept
    {
        std::unique_lock lock(mutex_);
        while (!jobs_[i].settled) {
            if (worked_ == jobs_.size()) {
                // Every tile is made: the rest become durable at once.
                lock.unlock();
                settle(&WriteBatch::commit);
                settleTheRest();
                lock.lock();
            } else if (stopped_) {
                // The jobs skip what is left; then the commit.
                changed_.wait(lock, [&] { return worked_ == jobs_.size(); });
            } else {
                // Its tile is being made or waits in the batch: a step, after
                // a pause for more tiles unless many wait already.
                changed_.wait_for(lock, kStepPause, [&] {
                    return jobs_[i].settled || worked_ == jobs_.size() || batch_.pending() >= many_;
                });
                if (jobs_[i].settled || worked_ == jobs_.size()) continue;
                lock.unlock();
                settle(&WriteBatch::step);
                lock.lock();
            }
        }
    }

    // The jobs before count are reported.
    void reported(std::size_t count) noexcept { reported_ = count; }

private:
    // Waits until the batch has room for a tile, or the run has stopped;
    // true when it has.
    bool waitForRoom() noexcept
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return bool(stopped_) || batch_.pending() < most_; });
        return bool(stopped_);
    }

    // Job i is worked, with the error it failed with, or skipped.
    void worked(std::size_t i, Failure error, bool skipped) noexcept
    {
        const std::lock_guard lock(mutex_);
        // A tile in the batch may be settled by a step already, before this
        // lock: only a failure, which never reached the batch, settles the
        // job here. A job skipped after a stop is settled with the others
        // the batch did not settle.
        if (error) jobs_[i].error = std::move(error);
        jobs_[i].skipped = skipped;
        if (jobs_[i].error || skipped) jobs_[i].settled = true;
        jobs_[i].worked = true;
        ++worked_;
        // Only what the reporting thread waits for wakes it.
        if (worked_ == jobs_.size() || batch_.pending() >= many_ || (jobs_[i].settled && i == reported_))
            changed_.notify_all();
    }

    // Settles the jobs whose tiles are durable in place, or failed, by a step
    // or the commit. Should the step itself fail (it needs memory), the run
    // stops making tiles and the jobs not settled fail with its text.
    void settle(WriteBatch::Outcomes (WriteBatch::*finish)()) noexcept
    {
        WriteBatch::Outcomes outcomes;
        Failure failure;
        try {
            outcomes = (batch_.*finish)();
        } catch (...) {
            failure = Failure::current();
        }
        const std::lock_guard lock(mutex_);
        for (const auto& entry : outcomes) {
            Job& job = jobs_[entry.first];
            // Without replacing (-n), a tile that appeared before the placing is kept.
            if (batch_.keptExisting(entry.second)) {
                job.skipped = true;
                job.settled = true;
                continue;
            }
            try {
                raiseWriteOutcome(entry.second, job.target);
            } catch (...) {
                job.error = Failure::current();
            }
            job.settled = true;
        }
        if (failure && !stopped_) stopped_ = std::move(failure);
        changed_.notify_all();
    }

    // After the commit every tile made is settled; any job still not settled
    // lost its tile to a failed step or commit.
    void settleTheRest() noexcept
    {
        const std::lock_guard lock(mutex_);
        for (Job& job : jobs_) {
            if (job.settled) continue;
            job.error = stopped_ ? stopped_ : Failure::unknown();
            job.settled = true;
        }
    }

    const Options& options_;
    std::vector<Job> jobs_;
    const std::size_t most_;  // tiles in the batch before a job waits
    const std::size_t many_;  // tiles in the batch that start a step at once: half of most,
                              // so that the jobs can go on meanwhile
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::size_t> next_{0};      // the next job to take
    std::size_t worked_ = 0;                // the jobs worked
    std::atomic<std::size_t> reported_{0};  // the jobs reported, in order
    // Set when a step or the commit failed as a whole (memory): the jobs
    // stop making tiles, and every job the batch did not settle fails with
    // this.
    Failure stopped_;
    // Every job draws on one budget: together they never hold more than one
    // picture may.
    MemoryBudget budget_{maxPixelCount() * sizeof(Pixel)};
    WriteBatch batch_;
};

// Starts count threads of work. Should the system refuse one (memory, a
// limit of threads), one line goes to err and no more are started: those
// running make every tile.
std::vector<std::jthread> startWorkers(Run& run, unsigned count, std::ostream& err)
{
    std::vector<std::jthread> workers;
    workers.reserve(count);
    for (unsigned t = 0; t < count; ++t) {
        try {
            workers.emplace_back([&run]() noexcept { run.work(); });
        } catch (...) {
            writeFailure(err, Failure::current());
            break;
        }
    }
    return workers;
}

// The report of the settled jobs, in order: a line on standard output for
// each tile (a JSON object for every picture with --json), an error line for
// each failure, and the progress line. Names show escaped (shownName), so
// that a picture takes one line whatever its name holds. A line that cannot
// be written to standard output (a full disk, a closed output) gives one
// message on the error output and status 1 at the end; the work goes on, as
// with other command-line tools. Lines are written piece by piece, so that
// reporting needs no memory.
class Report {
public:
    // counting: a progress line, quiet or not.
    Report(std::ostream& out, std::ostream& err, const Options& options, bool counting)
        : out_(out), err_(err), quiet_(options.quiet), json_(options.json), counting_(counting)
    {
    }

    // The job's line: "SOURCE -> TARGET", with " (skipped)" for a tile kept
    // as it was (unless quiet), or its JSON object, and its error on the
    // error output. False when the job failed.
    bool job(const Job& job)
    {
        if (counting_) err_ << "\r\033[K";
        if (job.error) {
            err_ << "kelmorite-tile: ";
            writeShownName(err_, job.source);
            err_ << ": ";
            writeShownMessage(err_, job.error.text());
            err_ << '\n';
            if (json_) record(job, PictureStatus::Failed);
            return false;
        }
        if (json_) {
            record(job, job.skipped ? PictureStatus::Skipped : PictureStatus::Made);
        } else if (!quiet_) {
            line(job.source, job.target, job.skipped);
        }
        return true;
    }
    // The progress line (progressLine), rewritten in place by the next line
    // and cleared when the last job is done.
    void count(std::size_t done, std::size_t total)
    {
        if (!counting_) return;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        writeProgressLine(err_, done, total, elapsed.count());
        err_ << (done == total ? "\r\033[K" : "") << std::flush;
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
    // The job's JSON object.
    void record(const Job& job, PictureStatus status)
    {
        if (failed_) return;
        errno = 0;
        writeJsonRecord(out_, job.source, job.target, status, job.error.text());
        check();
    }
    // "SOURCE -> TARGET", or "SOURCE -> TARGET (skipped)"; names escaped by
    // writeShownName, so that a line stays one line.
    void line(const std::string& source, const std::string& target, bool skipped)
    {
        if (failed_) return;
        errno = 0;
        writeShownName(out_, source);
        out_ << " -> ";
        writeShownName(out_, target);
        out_ << (skipped ? " (skipped)\n" : "\n");
        check();
    }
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
    const bool quiet_;
    const bool json_;
    const bool counting_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool failed_ = false;
};

}  // namespace

int runBatch(const Options& options, std::ostream& out, std::ostream& err, bool progress)
{
    Plan plan = planRun(options);
    Report report(out, err, options, progress && options.progress && plan.jobs.size() > kFewSources);
    const unsigned threads = plan.capacity.jobs;
    Run run(options, std::move(plan));
    const std::vector<std::jthread> workers = startWorkers(run, threads, err);
    if (workers.empty()) return 1;
    // A thread that could not be started fails the run.
    int status = workers.size() < threads ? 1 : 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        run.awaitSettled(i);
        if (!report.job(run.job(i))) status = 1;
        run.reported(i + 1);
        report.count(i + 1, run.size());
    }
    if (!report.finish()) status = 1;
    return status;
}

}  // namespace kelmorite::cli
