// The batch run in its steps: the plan (run_plan) expands the sources and
// checks every tile name first; the work makes the tiles on worker threads
// into a batch of writes; settling makes them durable in steps; the report
// gives them in the order of the sources.
#include "cli/batch.h"

#include "cli/failure.h"
#include "cli/json_record.h"
#include "cli/open_files.h"
#include "cli/progress_line.h"
#include "cli/run_plan.h"
#include "cli/shown_text.h"
#include "cli/source_picture.h"
#include "cli/tile_skip.h"
#include "platform/picture/picture_errors.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/pixel_limits.h"
#include "platform/system/errors.h"
#include "platform/system/memory_budget.h"
#include "platform/system/write_batch.h"
#include "tile/tile_save.h"
#include "tile/tile_size.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string_view>
#include <thread>
#include <unordered_map>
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

// A picture that cannot be opened for too many open files is tried this
// many times in all.
constexpr int kOpenAttempts = 8;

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
// kept for the rest of the program (the directory synced at the end). When
// tiles may be replaced, a quarter of the rest, up to kMostReleasing, holds
// replaced tiles while they are freed. Fewer jobs run when the files do not
// suffice for all; at least one job and one tile, whatever the limit.
Capacity fitToOpenFiles(unsigned jobs, bool replacing, const OpenFiles& files)
{
    constexpr std::size_t kSpare = 4, kMost = 4096, kMostReleasing = 1024;
    const std::size_t left = files.left() > kSpare ? files.left() - kSpare : 0;
    Capacity capacity;
    capacity.releasing = replacing ? std::min(left / 4, kMostReleasing) : 0;
    const std::size_t tiles = (left - capacity.releasing) / 2;
    capacity.jobs = unsigned(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(tiles, 1)));
    capacity.most = std::clamp<std::size_t>(tiles + 1 > capacity.jobs ? tiles + 1 - capacity.jobs : 1, 1, kMost);
    return capacity;
}

// Fits the run to the open files and grows the table of open files for it
// once, before the jobs start. With -n no tile is ever replaced.
Capacity fitRun(std::size_t pictures, const Options& options, const OpenFiles& files)
{
    const Capacity capacity = fitToOpenFiles(
        unsigned(std::min<std::size_t>(options.jobs, std::max<std::size_t>(pictures, 1))), !options.noClobber, files);
    reserveOpenFiles(files.open + 2 * std::min(pictures, capacity.most - 1 + capacity.jobs) + capacity.releasing + 8,
                     files);
    return capacity;
}

// How a picture's job ended, as the report reads it.
struct Settled {
    Failure error;
    bool skipped = false;  // its tile is kept as it is (-n, -u): nothing is written
    std::string tile;      // its name; empty for a picture that has none (a name too long to be a path),
                           // or when there was no memory to make it
};

// Makes the picture's tile and writes it into the batch under its number,
// unless the picture is skipped (-n, -u): its tile is kept as it is, also a
// file that appeared under the name meanwhile (-n). Gives what failed, and
// sets outOfFiles when the picture could not be opened for too many open
// files, which may pass; throws nothing: a failure of any kind is the
// picture's.
Failure makeTile(const Options& options, std::string_view name, std::size_t number, MemoryBudget& budget,
                 WriteBatch& batch, bool& skipped, bool& outOfFiles) noexcept
{
    try {
        const std::string picture(name), tile = tileOf(options, picture);
        skipped = skipsPicture(options, picture, tile);
        if (skipped) return {};
        makeTileDirectories(options, tile);
        // Only the pixels the tile samples are read from the file, within
        // the memory all jobs share.
        const TileSize size = GetTileSize(options.sizeChoice);
        const SampledPicture source = readSourcePicture(picture, {size.width, size.height}, budget);
        skipped =
            !addTile(batch, number,
                     {ComposeTile(source, options.sizeChoice, options.background), picture, options.sizeChoice}, tile);
        return {};
    } catch (const OpenError& error) {
        outOfFiles = error.error() == EMFILE || error.error() == ENFILE;
        return Failure::of(error);
    } catch (const std::exception& error) {
        return Failure::of(error);
    } catch (...) {
        return Failure::current();
    }
}

// The jobs of a run as the worker threads make their tiles and the reporting
// thread settles them: the tiles wait in the batch until they are durable in
// their place, and only then are they reported. A job costs a byte of state;
// the failures are kept apart until reported, as they are few. Nothing here
// throws, so no exception can leave a thread.
class Run {
public:
    Run(const Options& options, Plan plan, const Capacity& capacity)
        : options_(options),
          plan_(std::move(plan)),
          states_(plan_.pictures.size(), 0),
          most_(capacity.most),
          many_(std::max<std::size_t>(most_ / 2, 1)),
          batch_(options.noClobber, capacity.releasing)
    {
    }

    std::size_t size() const { return states_.size(); }
    std::string_view picture(std::size_t i) const { return plan_.pictures[i]; }

    // A worker thread: makes the tiles of the jobs not yet taken, one at a
    // time, while the batch has room for them.
    void work() noexcept
    {
        for (std::size_t i; (i = next_++) < states_.size();) {
            const bool stopping = waitForRoom();
            // A refused picture fails as planned; after a stop, the jobs left
            // do nothing and fail with the stop's text.
            Failure error;
            bool skipped = false;
            if (plan_.refused.count(i) == 0 && !stopping) {
                // A picture that finds the process out of files (another of
                // its threads, a library) is tried again once tiles in the
                // batch have closed theirs, or after a pause.
                for (int attempt = 1;; ++attempt) {
                    bool outOfFiles = false;
                    error = makeTile(options_, plan_.pictures[i], i, budget_, batch_, skipped, outOfFiles);
                    if (!outOfFiles || attempt == kOpenAttempts) break;
                    waitForFiles();
                }
            }
            worked(i, std::move(error), skipped);
        }
    }

    // The reporting thread: waits until job i is settled, stepping the
    // batch while tiles are being made and committing it once every job is
    // worked; gives how the job ended, which it forgets.
    Settled awaitSettled(std::size_t i) noexcept
    {
        std::unique_lock lock(mutex_);
        while (!(states_[i] & kSettled)) {
            if (worked_ == states_.size()) {
                // Every tile is made: the rest become durable at once.
                lock.unlock();
                settle(&WriteBatch::commit);
                settleTheRest();
                lock.lock();
            } else if (stopped_) {
                // The jobs skip what is left; then the commit.
                changed_.wait(lock, [&] { return worked_ == states_.size(); });
            } else {
                // Its tile is being made or waits in the batch: a step, after
                // a pause for more tiles unless many wait already.
                changed_.wait_for(lock, kStepPause, [&] {
                    return (states_[i] & kSettled) || worked_ == states_.size() || batch_.pending() >= many_;
                });
                if ((states_[i] & kSettled) || worked_ == states_.size()) continue;
                lock.unlock();
                settle(&WriteBatch::step);
                lock.lock();
            }
        }
        Settled settled;
        settled.skipped = (states_[i] & kSkipped) != 0;
        try {
            if (!plan_.pictures.tooLong(i)) settled.tile = tileOf(options_, plan_.pictures[i]);
        } catch (...) {
        }
        if (const auto refusal = plan_.refused.find(i); refusal != plan_.refused.end()) {
            settled.error = refusal->second;
        } else if (const auto error = errors_.find(i); error != errors_.end()) {
            settled.error = std::move(error->second);
            errors_.erase(error);
        } else if (states_[i] & kFailedWithoutText) {
            settled.error = Failure::of(std::bad_alloc());
        }
        return settled;
    }

    // The jobs before count are reported.
    void reported(std::size_t count) noexcept { reported_ = count; }

private:
    // A job's state: bits of one byte.
    static constexpr std::uint8_t kSkipped = 1;  // its tile is kept as it is: nothing is written
    static constexpr std::uint8_t kWorked = 2;   // its tile is made and written, or failed
    static constexpr std::uint8_t kSettled = 4;  // and is durable in its place, or failed: ready to report
    // It failed when there was no memory to keep its failure: it reads as
    // a failed allocation.
    static constexpr std::uint8_t kFailedWithoutText = 8;

    // Waits until a step has settled tiles of the batch, which closes their
    // files, or for a pause when none waits.
    void waitForFiles() noexcept
    {
        std::unique_lock lock(mutex_);
        const std::size_t pending = batch_.pending();
        changed_.wait_for(lock, 2 * kStepPause, [&] { return bool(stopped_) || batch_.pending() < pending; });
    }

    // Waits until the batch has room for a tile, or the run has stopped;
    // true when it has.
    bool waitForRoom() noexcept
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return bool(stopped_) || batch_.pending() < most_; });
        return bool(stopped_);
    }

    // Keeps the failure of job i until it is reported. Called under the lock.
    void fail(std::size_t i, Failure error) noexcept
    {
        try {
            errors_.insert_or_assign(i, std::move(error));
        } catch (...) {
            states_[i] |= kFailedWithoutText;
        }
    }

    // Job i is worked, with the error it failed with, or skipped.
    void worked(std::size_t i, Failure error, bool skipped) noexcept
    {
        const std::lock_guard lock(mutex_);
        // A tile in the batch may be settled by a step already, before this
        // lock: only a failure, which never reached the batch, or a skip
        // settles the job here. A job that did nothing after a stop is
        // settled with the others the batch did not settle.
        const bool failed = bool(error) || plan_.refused.count(i) != 0;
        if (error) fail(i, std::move(error));
        if (skipped) states_[i] |= kSkipped;
        if (failed || skipped) states_[i] |= kSettled;
        states_[i] |= kWorked;
        ++worked_;
        // Only what the reporting thread waits for wakes it.
        if (worked_ == states_.size() || batch_.pending() >= many_ || ((states_[i] & kSettled) && i == reported_))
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
        for (const auto& [i, outcome] : outcomes) {
            // Without replacing (-n), a tile that appeared before the placing is kept.
            if (batch_.keptExisting(outcome)) {
                states_[i] |= kSkipped | kSettled;
                continue;
            }
            try {
                raiseWriteOutcome(outcome, tileOf(options_, plan_.pictures[i]));
            } catch (...) {
                fail(i, Failure::current());
            }
            states_[i] |= kSettled;
        }
        if (failure && !stopped_) stopped_ = std::move(failure);
        changed_.notify_all();
    }

    // After the commit every tile made is settled; any job still not settled
    // lost its tile to a failed step or commit.
    void settleTheRest() noexcept
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < states_.size(); ++i) {
            if (states_[i] & kSettled) continue;
            fail(i, stopped_ ? stopped_ : Failure::unknown());
            states_[i] |= kSettled;
        }
    }

    const Options& options_;
    const Plan plan_;  // read by every thread, changed by none
    std::vector<std::uint8_t> states_;
    const std::size_t most_;  // tiles in the batch before a job waits
    const std::size_t many_;  // tiles in the batch that start a step at once: half of most,
                              // so that the jobs can go on meanwhile
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::size_t> next_{0};                 // the next job to take
    std::size_t worked_ = 0;                           // the jobs worked
    std::atomic<std::size_t> reported_{0};             // the jobs reported, in order
    std::unordered_map<std::size_t, Failure> errors_;  // the failures not yet reported, by job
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

    // The picture's line: "SOURCE -> TARGET", with " (skipped)" for a tile
    // kept as it was (unless quiet), or its JSON object, and its error on the
    // error output. False when its job failed.
    bool job(std::string_view picture, const Settled& job)
    {
        if (counting_) err_ << "\r\033[K";
        if (job.error) {
            err_ << "kelmorite-tile: ";
            writeShownName(err_, picture);
            err_ << ": ";
            writeShownMessage(err_, job.error.text());
            err_ << '\n';
            if (json_) record(picture, job, PictureStatus::Failed);
            return false;
        }
        if (json_) {
            record(picture, job, job.skipped ? PictureStatus::Skipped : PictureStatus::Made);
        } else if (!quiet_) {
            line(picture, job.tile, job.skipped);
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
    void record(std::string_view picture, const Settled& job, PictureStatus status)
    {
        if (failed_) return;
        errno = 0;
        writeJsonRecord(out_, picture, job.tile, status, job.error.text());
        check();
    }
    // "SOURCE -> TARGET", or "SOURCE -> TARGET (skipped)"; names escaped by
    // writeShownName, so that a line stays one line.
    void line(std::string_view source, std::string_view target, bool skipped)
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

int runBatch(Options options, std::ostream& out, std::ostream& err, bool progress)
{
    const OpenFiles files = openFilesAtStart();
    Plan plan = planRun(options);
    const Capacity capacity = fitRun(plan.pictures.size(), options, files);
    Report report(out, err, options, progress && options.progress && plan.pictures.size() > kFewSources);
    const unsigned threads = capacity.jobs;
    Run run(options, std::move(plan), capacity);
    const std::vector<std::jthread> workers = startWorkers(run, threads, err);
    if (workers.empty()) return 1;
    // A thread that could not be started fails the run.
    int status = workers.size() < threads ? 1 : 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (!report.job(run.picture(i), run.awaitSettled(i))) status = 1;
        run.reported(i + 1);
        report.count(i + 1, run.size());
    }
    if (!report.finish()) status = 1;
    return status;
}

}  // namespace kelmorite::cli
