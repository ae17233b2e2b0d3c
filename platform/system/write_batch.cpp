// The batch's pipeline of syncs: bytes durable, then placed, then names durable.
#include "platform/system/write_batch.h"

#include "platform/system/file_sync.h"
#include "platform/system/staged_write.h"

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace kelmorite {

namespace {

using Stage = WriteOutcome::Stage;

// The threads that close the replaced files (see FileReleaser). Each waits
// on the disk most of the time (ext4 with discard trims a file's blocks as
// it frees them), and the disk takes many such requests at once: one thread
// frees 600 tiles in about 78 ms, 2 in 41, 4 in 34, 8 in 31.
constexpr unsigned kReleasingThreads = 8;

}  // namespace

struct WriteBatch::Pending {
    std::size_t key;
    std::optional<StagedWrite> staged;  // none: written in place and flushed already
    std::uint64_t syncsBefore = 0;      // the syncs begun before its bytes were written
};

WriteBatch::WriteBatch(bool keepExisting, std::size_t mostReleasing)
    : keepExisting_(keepExisting), releaser_(mostReleasing, kReleasingThreads)
{
}

WriteBatch::~WriteBatch()
{
    for (const auto& [device, fileSystem] : fileSystems_) ::close(fileSystem.fd);
}

SystemResult WriteBatch::beforeWriting(int fd, dev_t device, const std::string& directory, std::uint64_t& syncsBefore)
{
    const std::lock_guard lock(mutex_);
    if (fileSystems_.count(device) == 0) {
        // Opened before any of the batch's bytes were written to this file
        // system: the file's directory, or where that may not be read, a
        // second descriptor of the file itself.
        int witness = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (witness < 0 && errno == EACCES) witness = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (witness < 0) return lastSystemError();
        fileSystems_.emplace(device, FileSystem{witness, 0});
    }
    syncsBefore = syncsBegun_;
    return {};
}

WriteOutcome WriteBatch::add(std::size_t key, const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::uint64_t syncsBefore = 0;
    std::optional<StagedWrite> staged;
    const auto before = [&](int fd, dev_t device, const std::string& directory) {
        return beforeWriting(fd, device, directory, syncsBefore);
    };
    if (WriteOutcome outcome = StagedWrite::stage(path, bytes, staged, before, keepExisting_); !outcome.done())
        return outcome;
    auto file = std::make_unique<Pending>(Pending{key, std::move(staged), syncsBefore});
    const std::lock_guard lock(mutex_);
    added_.push_back(std::move(file));
    ++count_;
    return {};
}

std::size_t WriteBatch::pending() const
{
    const std::lock_guard lock(mutex_);
    return count_;
}

void WriteBatch::take(Files& added, Files& placed)
{
    const std::lock_guard lock(mutex_);
    added.swap(added_);
    placed.swap(placed_);
}

WriteBatch::Outcomes WriteBatch::settle(Outcomes outcomes)
{
    const std::lock_guard lock(mutex_);
    count_ -= outcomes.size();
    return outcomes;
}

std::map<dev_t, SystemResult> WriteBatch::sync(const std::set<dev_t>& devices)
{
    std::map<dev_t, SystemResult> results;
    for (const dev_t device : devices) {
        std::uint64_t number = 0;
        int fd = -1;
        {
            const std::lock_guard lock(mutex_);
            number = ++syncsBegun_;
            fd = fileSystems_.at(device).fd;
        }
        const SystemResult synced = syncFileSystem(fd);
        if (!synced.ok()) {
            const std::lock_guard lock(mutex_);
            fileSystems_.at(device).lastFailed = number;
        }
        results[device] = synced;
    }
    return results;
}

WriteBatch::Outcomes WriteBatch::syncAndPlace(Files& added, Files& placed)
{
    // One sync for each file system the files are on: it makes the bytes of
    // the added files durable and the names of the placed ones.
    std::set<dev_t> devices;
    for (const Files* files : {&added, &placed})
        for (const auto& file : *files)
            if (file->staged) devices.insert(file->staged->device());
    const std::map<dev_t, SystemResult> synced = sync(devices);

    Outcomes outcomes;
    // Where the sync failed, the names it should have made durable may be
    // lost, and no later sync would say so: those files fail.
    for (auto& file : placed) {
        StagedWrite& staged = *file->staged;
        outcomes.emplace_back(file->key, staged.finish(writeDoneOr(Stage::Write, synced.at(staged.device()))));
    }
    placed.clear();

    Files nowPlaced;
    for (auto& file : added) {
        if (!file->staged) {
            outcomes.emplace_back(file->key, WriteOutcome{});
            continue;
        }
        StagedWrite& staged = *file->staged;
        // A sync that failed since its bytes were written may have lost
        // them, whether the file was in the batch then or not: its own flush
        // tells.
        std::uint64_t lastFailed = 0;
        {
            const std::lock_guard lock(mutex_);
            lastFailed = fileSystems_.at(staged.device()).lastFailed;
        }
        if (lastFailed != 0 && lastFailed >= file->syncsBefore) {
            if (const SystemResult flushed = systemCall(::fsync(staged.fd()) == 0); !flushed.ok()) {
                outcomes.emplace_back(file->key, staged.finish(writeFailed(Stage::Write, flushed)));
                continue;
            }
        }
        if (WriteOutcome outcome = staged.place(&releaser_); !outcome.done()) {
            outcomes.emplace_back(file->key, staged.finish(outcome));
            continue;
        }
        nowPlaced.push_back(std::move(file));
    }
    added.swap(nowPlaced);  // the files that failed leave here
    return outcomes;
}

WriteBatch::Outcomes WriteBatch::step()
{
    Files added, placed;
    take(added, placed);
    Outcomes outcomes = syncAndPlace(added, placed);
    {
        // The files placed now are done at the next step.
        const std::lock_guard lock(mutex_);
        for (auto& file : added) placed_.push_back(std::move(file));
    }
    return settle(std::move(outcomes));
}

WriteBatch::Outcomes WriteBatch::commit()
{
    Files added, placed;
    take(added, placed);
    Outcomes outcomes = syncAndPlace(added, placed);
    // No step follows: one more sync makes the names placed now durable.
    Files none;
    Outcomes names = syncAndPlace(none, added);
    outcomes.insert(outcomes.end(), names.begin(), names.end());
    return settle(std::move(outcomes));
}

}  // namespace kelmorite
