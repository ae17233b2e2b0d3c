// Files made durable together: placed only once their bytes are durable,
// given as done only once their names are, failed where a sync fails.
#include "platform/system/write_batch.h"

#include "platform/system/file_system.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(WriteBatch, FilesTakeTheirPlaceOnlyWhenTheBatchCommits)
{
    TempDir dir;
    const std::string fresh = dir.file("new.Bmp"), old = dir.file("old.Bmp"), linked = dir.file("linked.Bmp");
    test::writeFile(old, std::string("old content"));
    test::writeFile(linked, std::string("linked content"));
    ASSERT_EQ(::link(linked.c_str(), dir.file("second name").c_str()), 0);
    ::chmod(dir.file("second name").c_str(), 0644);
    test::writeFile(dir.file("read-only.Bmp"), std::string("kept"));
    ::chmod(dir.file("read-only.Bmp").c_str(), 0444);
    {
        WriteBatch batch;
        EXPECT_TRUE(batch.add(7, fresh, bytesOf("new")).done());
        EXPECT_TRUE(batch.add(8, old, bytesOf("replaced")).done());
        EXPECT_TRUE(batch.add(9, linked, bytesOf("in place")).done());  // written where it stands, at once
        const WriteOutcome refused = batch.add(10, dir.file("read-only.Bmp"), bytesOf("x"));
        EXPECT_EQ(refused.stage, WriteOutcome::Stage::Create);
        EXPECT_EQ(batch.pending(), 3u);
        // Until the commit, the old files are whole and the new one absent.
        EXPECT_EQ(test::readText(old), "old content");
        EXPECT_FALSE(fileExists(fresh));
        EXPECT_EQ(test::readText(linked), "in place");

        auto outcomes = batch.commit();
        std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(outcomes.size(), 3u);
        for (const auto& [key, outcome] : outcomes) EXPECT_TRUE(outcome.done()) << key;
        EXPECT_EQ((std::vector<std::size_t>{outcomes[0].first, outcomes[1].first, outcomes[2].first}),
                  (std::vector<std::size_t>{7, 8, 9}));
        EXPECT_EQ(test::readText(fresh), "new");
        EXPECT_EQ(test::readText(old), "replaced");
        EXPECT_EQ(batch.pending(), 0u);

        // Dropped without a commit: nothing changes, nothing is left.
        EXPECT_TRUE(batch.add(11, old, bytesOf("never")).done());
        EXPECT_TRUE(batch.add(12, dir.file("never.Bmp"), bytesOf("never")).done());
    }
    EXPECT_EQ(test::readText(old), "replaced");
    EXPECT_EQ(test::listNames(dir.path()),
              (std::vector<std::string>{"linked.Bmp", "new.Bmp", "old.Bmp", "read-only.Bmp", "second name"}));
}

// The steps of a long batch: a file written before a step is put in place by
// it and given as done by the next, when its name is durable too; a file that
// cannot be put in place fails at the step that tries.
TEST(WriteBatch, AStepPlacesWhatWasWrittenBeforeItAndTheNextGivesItAsDone)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("gone").c_str(), 0755), 0);
    const std::string first = dir.file("first.Bmp"), second = dir.file("second.Bmp"), third = dir.file("third.Bmp");
    auto keys = [](WriteBatch::Outcomes outcomes) {
        std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> seen;
        for (const auto& [key, outcome] : outcomes)
            seen.push_back(std::to_string(key) +
                           (outcome.done() ? "" : std::string(": ") + std::strerror(outcome.error)));
        return seen;
    };
    WriteBatch batch;
    ASSERT_TRUE(batch.add(1, first, bytesOf("one")).done());
    ASSERT_TRUE(batch.add(2, dir.file("gone/lost.Bmp"), bytesOf("lost")).done());
    ASSERT_EQ(::rmdir(dir.file("gone").c_str()), 0);  // its directory goes before the file is placed

    EXPECT_EQ(keys(batch.step()), (std::vector<std::string>{"2: No such file or directory"}));
    EXPECT_EQ(test::readText(first), "one");  // in place, not yet given
    EXPECT_EQ(batch.pending(), 1u);

    ASSERT_TRUE(batch.add(3, second, bytesOf("two")).done());
    EXPECT_EQ(keys(batch.step()), (std::vector<std::string>{"1"}));
    EXPECT_EQ(test::readText(second), "two");
    ASSERT_TRUE(batch.add(4, third, bytesOf("three")).done());
    EXPECT_FALSE(fileExists(third));
    EXPECT_EQ(batch.pending(), 2u);

    EXPECT_EQ(keys(batch.commit()), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(test::readText(third), "three");
    EXPECT_EQ(batch.pending(), 0u);
    EXPECT_TRUE(batch.step().empty());
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"first.Bmp", "second.Bmp", "third.Bmp"}));
}
// What stands at a target when its tile is put in place decides, not what
// stood there when the tile was added: a file made read-only meanwhile is
// kept, one whose mode was narrowed passes the narrower mode on, one linked
// meanwhile is written in place.
TEST(WriteBatch, ATargetChangedWhileItsTileWaitsIsJudgedAsItIsWhenPlaced)
{
    TempDir dir;
    const std::string readOnly = dir.file("read-only.Bmp"), narrowed = dir.file("narrowed.Bmp"),
                      linked = dir.file("linked.Bmp");
    for (const auto& path : {readOnly, narrowed, linked}) {
        test::writeFile(path, std::string("old"));
        ::chmod(path.c_str(), 0666);
    }
    WriteBatch batch;
    ASSERT_TRUE(batch.add(1, readOnly, bytesOf("new")).done());
    ASSERT_TRUE(batch.add(2, narrowed, bytesOf("new")).done());
    ASSERT_TRUE(batch.add(3, linked, bytesOf("new")).done());
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(narrowed.c_str(), 0600);
    ASSERT_EQ(::link(linked.c_str(), dir.file("second name").c_str()), 0);

    auto outcomes = batch.commit();
    std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].second.stage, WriteOutcome::Stage::Create);
    EXPECT_EQ(outcomes[0].second.error, EACCES);
    EXPECT_EQ(test::readText(readOnly), "old");
    EXPECT_EQ(test::permissions(readOnly), 0444);
    EXPECT_TRUE(outcomes[1].second.done());
    EXPECT_EQ(test::readText(narrowed), "new");
    EXPECT_EQ(test::permissions(narrowed), 0600);
    EXPECT_TRUE(outcomes[2].second.done());
    EXPECT_EQ(test::readText(dir.file("second name")), "new");
    EXPECT_EQ(test::listNames(dir.path()),
              (std::vector<std::string>{"linked.Bmp", "narrowed.Bmp", "read-only.Bmp", "second name"}));
}

// Replacing many files with the old ones freed on the releaser's threads:
// each name always holds the whole old or the whole new file, also while
// the batch places them, and by the end of the batch no old file is held.
TEST(WriteBatch, ReplacedFilesAreSwappedInOneStepAndNoneIsHeldOnceTheBatchEnds)
{
    TempDir dir;
    const std::string oldBytes(20000, 'o'), newBytes(30000, 'n');
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(dir.file("tile" + std::to_string(i) + ".Bmp"));
        test::writeFile(paths.back(), oldBytes);
    }
    // Descriptors of files whose last name is gone, in this directory.
    auto heldOldFiles = [&] {
        std::size_t held = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            held += !error && target.rfind(dir.path() + "/", 0) == 0 && target.ends_with(" (deleted)");
        }
        return held;
    };
    std::string seen;  // what the reader found wrong
    std::jthread reader([&](const std::stop_token& stop) {
        while (!stop.stop_requested())
            for (const auto& path : paths) {
                std::ifstream file(path, std::ios::binary);
                const std::string content{std::istreambuf_iterator<char>(file), {}};
                if (!file.is_open())
                    seen = path + " missing";
                else if (content != oldBytes && content != newBytes)
                    seen = path + " torn";
            }
    });
    {
        WriteBatch batch(false, 8);
        for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_TRUE(batch.add(i, paths[i], bytesOf(newBytes)).done());
        const auto outcomes = batch.commit();
        reader.request_stop();
        reader.join();
        ASSERT_EQ(outcomes.size(), paths.size());
        for (const auto& [key, outcome] : outcomes) EXPECT_TRUE(outcome.done()) << key;
    }
    EXPECT_EQ(seen, "");
    EXPECT_EQ(heldOldFiles(), 0u);
    for (const auto& path : paths) EXPECT_EQ(test::readText(path), newBytes);
    EXPECT_EQ(test::listNames(dir.path()).size(), paths.size());
}

// Keeping what exists: a file already there, or one that appears while its
// new bytes wait in the batch, is never replaced; the new file is linked
// only under a free name.
TEST(WriteBatch, KeepingExistingFilesNeverReplacesOne)
{
    TempDir dir;
    const std::string there = dir.file("there.Bmp"), appearing = dir.file("appearing.Bmp"),
                      fresh = dir.file("fresh.Bmp");
    test::writeFile(there, std::string("old"));
    WriteBatch batch(true);
    const WriteOutcome refused = batch.add(1, there, bytesOf("new"));
    EXPECT_EQ(refused.stage, WriteOutcome::Stage::Create);
    EXPECT_EQ(refused.error, EEXIST);
    ASSERT_TRUE(batch.add(2, appearing, bytesOf("new")).done());
    ASSERT_TRUE(batch.add(3, fresh, bytesOf("new")).done());
    test::writeFile(appearing, std::string("made meanwhile"));

    auto outcomes = batch.commit();
    std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].second.stage, WriteOutcome::Stage::Create);
    EXPECT_EQ(outcomes[0].second.error, EEXIST);
    EXPECT_TRUE(outcomes[0].second.stray.empty());
    EXPECT_TRUE(outcomes[1].second.done());
    EXPECT_EQ(test::readText(there), "old");
    EXPECT_EQ(test::readText(appearing), "made meanwhile");
    EXPECT_EQ(test::readText(fresh), "new");
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"appearing.Bmp", "fresh.Bmp", "there.Bmp"}));
}

// The half of the next test that runs in a child under the fault library,
// which lets the first sync of a file system work and fails every later one.
TEST(WriteBatchUnderFaults, DISABLED_TheSyncAfterThePlacingFails)
{
    const char* directory = std::getenv("KELMORITE_FAULT_PREFIX");
    ASSERT_NE(directory, nullptr);
    auto failed = [](const WriteBatch::Outcomes& outcomes) {
        return outcomes.size() == 1 && outcomes[0].second.stage == WriteOutcome::Stage::Write &&
               (outcomes[0].second.error == EIO || outcomes[0].second.error == ENOSPC);
    };
    WriteBatch batch;
    ASSERT_TRUE(batch.add(1, std::string(directory) + "/first.Bmp", bytesOf("first")).done());
    EXPECT_TRUE(batch.step().empty());  // its bytes durable: put in place
    EXPECT_TRUE(failed(batch.step())) << "the sync of its name failed, yet it was given as done";

    // A file whose bytes a failed sync may have lost, then committed.
    ASSERT_TRUE(batch.add(2, std::string(directory) + "/second.Bmp", bytesOf("second")).done());
    EXPECT_TRUE(failed(batch.commit()));
}

// A file is given as done only once its bytes and its name are durable: a
// failed sync fails the files whose names it should have made durable,
// though their bytes are in place, and the files whose bytes it may have lost.
TEST(WriteBatch, ASyncThatFailsFailsTheFilesItCovered)
{
    TempDir dir;
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string script =
        "LD_PRELOAD='" KELMORITE_FAULT_SHIM "' KELMORITE_FAULT_PREFIX='" + dir.path() +
        "' KELMORITE_FAULT_PERMILLE='0,syncfs=1000' KELMORITE_FAULT_FROM='syncfs=2' ASAN_OPTIONS='" +
        (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0' exec /proc/" +
        std::to_string(::getpid()) +
        "/exe --gtest_also_run_disabled_tests "
        "--gtest_filter=WriteBatchUnderFaults.DISABLED_TheSyncAfterThePlacingFails";
    const test::ProcessRun run = test::runProcess({"/bin/sh", "-c", script}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kelmorite
