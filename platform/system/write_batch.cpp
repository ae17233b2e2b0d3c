// The batch's pipeline of syncs: bytes durable, then placed, then names durable.
#include "platform/system/write_batch.h"

#include "platform/system/file_sync.h"
#include "platform/system/staged_write.h"

#include <cerrno>
#include <map>
#include <optional>

#include <unistd.h>

namespace kelmorite {

namespace {

using Stage = WriteOutcome::Stage;

WriteOutcome doneOrFailed(int error) { return error == 0 ? WriteOutcome{} : writeFailed(Stage::Write, error); }

}  // namespace

struct WriteBatch::Pending {
    std::size_t key;
    std::optional<StagedWrite> staged;  // none: written in place and flushed already
};

WriteBatch::WriteBatch() = default;
WriteBatch::~WriteBatch() = default;

WriteOutcome WriteBatch::add(std::size_t key, const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::optional<StagedWrite> staged;
    if (WriteOutcome outcome = StagedWrite::stage(path, bytes, staged); !outcome.done()) return outcome;
    auto file = std::make_unique<Pending>(Pending{key, std::move(staged)});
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

WriteBatch::Outcomes WriteBatch::syncAndPlace(Files& added, Files& placed)
{
    // One sync for each file system the files are on: it makes the bytes of
    // the added files durable and the names of the placed ones.
    std::map<dev_t, int> syncs;  // the error of each file system's sync
    auto sync = [&](const Pending& file) {
        if (!file.staged) return;
        const auto [entry, fresh] = syncs.try_emplace(file.staged->device(), 0);
        if (fresh) entry->second = syncFileSystem(file.staged->fd());
    };
    for (const auto& file : added) sync(*file);
    for (const auto& file : placed) sync(*file);

    Outcomes outcomes;
    // Where a sync failed, the names it should have made durable may be lost:
    // a later flush would not bring them back (the failure is reported once),
    // so those files fail.
    for (auto& file : placed) {
        StagedWrite& staged = *file->staged;
        outcomes.emplace_back(file->key, staged.finish(doneOrFailed(syncs[staged.device()])));
    }
    placed.clear();

    Files nowPlaced;
    for (auto& file : added) {
        if (!file->staged) {
            outcomes.emplace_back(file->key, WriteOutcome{});
            continue;
        }
        StagedWrite& staged = *file->staged;
        // Where a sync failed, each file there is flushed on its own to find which.
        if (syncs[staged.device()] != 0 && ::fsync(staged.fd()) != 0) {
            const int error = errno;
            outcomes.emplace_back(file->key, staged.finish(writeFailed(Stage::Write, error)));
            continue;
        }
        if (WriteOutcome outcome = staged.place(); !outcome.done()) {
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
    // No step follows: the names placed now are made durable by a flush of
    // their directories.
    std::map<std::string, int> directories;  // the error of each directory's flush
    for (const auto& file : added) {
        const StagedWrite& staged = *file->staged;
        const auto [entry, fresh] = directories.try_emplace(directoryOf(staged.target()), 0);
        if (fresh) entry->second = syncDirectory(entry->first, staged.fd());
    }
    for (auto& file : added) {
        StagedWrite& staged = *file->staged;
        outcomes.emplace_back(file->key, staged.finish(doneOrFailed(directories[directoryOf(staged.target())])));
    }
    return settle(std::move(outcomes));
}

}  // namespace kelmorite
