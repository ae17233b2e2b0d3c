// Staging a file's bytes beside it and putting them in place.
#include "platform/system/staged_write.h"

#include "platform/system/in_place_write.h"
#include "platform/system/whole_io.h"

#include <cerrno>
#include <new>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using Stage = WriteOutcome::Stage;
using Way = WriteTarget::Way;

// The whole content of the file.
SystemResult readBack(int fd, std::vector<std::uint8_t>& bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return lastSystemError();
    if (std::uint64_t(info.st_size) > kMostInPlaceBytes) return systemFailure(EFBIG);
    try {
        bytes.resize(std::size_t(info.st_size));
    } catch (const std::bad_alloc&) {
        return systemFailure(ENOMEM);
    }
    return readAllAt(fd, bytes, 0);
}

bool sameAttributes(const struct stat& a, const struct stat& b)
{
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid && (a.st_mode & 07777) == (b.st_mode & 07777);
}

}  // namespace

StagedWrite::StagedWrite(WriteTarget target, TemporaryFile temporary, dev_t device)
    : target_(std::move(target)), temporary_(std::move(temporary)), device_(device)
{
}

WriteOutcome StagedWrite::stage(const std::string& path, std::span<const std::uint8_t> bytes,
                                std::optional<StagedWrite>& staged, const BeforeWriting& beforeWriting,
                                bool keepExisting)
{
    staged.reset();
    WriteTarget target;
    if (WriteOutcome refused = inspectTarget(path, target); !refused.done()) return refused;
    if (keepExisting && target.way != Way::New) return writeFailed(Stage::Create, systemFailure(EEXIST));
    if (target.way == Way::InPlace) return writeInPlace(target.path, bytes);
    const bool regular = target.way == Way::Replace && S_ISREG(target.existing.st_mode);

    std::optional<TemporaryFile> temporary;
    if (const SystemResult created = TemporaryFile::create(directoryOf(target.path), temporary); !created.ok()) {
        if (regular && refusesNewFiles(created)) return writeInPlace(target.path, bytes);
        return writeFailed(Stage::Create, created);
    }
    std::optional<struct stat> takenOver;
    if (target.way == Way::Replace) {
        const TakeOver taken = takeOver(temporary->fd(), target.existing);
        if (taken.ownerRefused && regular) {
            // The owner or group cannot be kept: the file stays where it stands.
            std::string stray = temporary->finish();
            WriteOutcome outcome = writeInPlace(target.path, bytes);
            if (!stray.empty()) outcome.stray = std::move(stray);
            return outcome;
        }
        if (!taken.ok()) {
            WriteOutcome outcome = writeFailed(Stage::Create, taken);
            outcome.stray = temporary->finish();
            return outcome;
        }
        takenOver = target.existing;
    }
    struct stat info {};
    SystemResult result = systemCall(::fstat(temporary->fd(), &info) == 0);
    if (result.ok() && beforeWriting) result = beforeWriting(temporary->fd(), info.st_dev, directoryOf(target.path));
    if (result.ok()) result = writeAllAt(temporary->fd(), bytes, 0);
    if (!result.ok()) {
        WriteOutcome outcome = writeFailed(Stage::Write, result);
        outcome.stray = temporary->finish();
        return outcome;
    }
    staged.emplace(StagedWrite(std::move(target), std::move(*temporary), info.st_dev));
    staged->takenOver_ = takenOver;
    staged->keepExisting_ = keepExisting;
    return {};
}

WriteOutcome StagedWrite::place(FileReleaser* releaser)
{
    // A file that appears under the name between the look and the link
    // (another process writing the same path) is taken for one that stood
    // there: the look again decides how it is written, by the same rules.
    // Where existing files are kept, it stays, and the write fails with
    // EEXIST: only a free name is linked.
    constexpr int kAttempts = 8;
    for (int attempt = 1;; ++attempt) {
        if (WriteOutcome refused = reinspectTarget(target_); !refused.done()) return refused;
        if (keepExisting_ && target_.way != Way::New) return writeFailed(Stage::Create, systemFailure(EEXIST));
        if (target_.way != Way::New) break;
        const SystemResult linked = temporary_.linkAs(target_.path);
        if (linked.error != EEXIST || attempt == kAttempts) return writeDoneOr(Stage::Create, linked);
    }
    if (target_.way == Way::InPlace) return placeInPlace();
    // What stands there now decides the attributes: never those it had when
    // the write began, which may grant more than it does now.
    if (!takenOver_ || !sameAttributes(*takenOver_, target_.existing)) {
        const TakeOver taken = takeOver(temporary_.fd(), target_.existing);
        if (taken.ownerRefused && S_ISREG(target_.existing.st_mode)) return placeInPlace();
        if (!taken.ok()) return writeFailed(Stage::Create, taken);
        takenOver_ = target_.existing;
    }
    const int replaced = releaser != nullptr ? releaser->hold(target_.path) : -1;
    const SystemResult renamed = temporary_.replace(target_.path);
    if (releaser != nullptr) releaser->release(replaced);
    return writeDoneOr(Stage::Create, renamed);
}

WriteOutcome StagedWrite::placeInPlace()
{
    std::vector<std::uint8_t> bytes;
    if (const SystemResult read = readBack(temporary_.fd(), bytes); !read.ok()) return writeFailed(Stage::Write, read);
    return writeInPlace(target_.path, bytes);
}

WriteOutcome StagedWrite::finish(WriteOutcome outcome)
{
    if (std::string stray = temporary_.finish(); !stray.empty()) outcome.stray = std::move(stray);
    return outcome;
}

}  // namespace kelmorite
