// Temporary files and the end by a signal: short hidden names that go with
// the file or its placing, and that a termination signal removes.
#include "platform/system/temporary_file.h"

#include "platform/system/interruption.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;

// The hidden-name fallback, for file systems without unnamed files.
TEST(TemporaryFile, AHiddenNameIsShortAndGoesWithTheFileOrItsPlacing)
{
    TempDir dir;
    {
        std::optional<TemporaryFile> file;
        const SystemResult created = TemporaryFile::create(dir.path(), file, TemporaryNaming::Hidden);
        ASSERT_TRUE(file) << std::strerror(created.error);
        const auto names = test::listNames(dir.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind(".kelmorite-", 0), 0u);
        EXPECT_EQ(names[0].size(), 19u);
    }
    EXPECT_TRUE(test::listNames(dir.path()).empty()) << "dropped unplaced";

    for (const auto naming : {TemporaryNaming::Hidden, TemporaryNaming::UnnamedWherePossible}) {
        std::optional<TemporaryFile> first, second;
        ASSERT_TRUE(TemporaryFile::create(dir.path(), first, naming).ok());
        ASSERT_EQ(::write(first->fd(), "one", 3), 3);
        EXPECT_EQ(first->linkAs(dir.file("placed")).error, 0);
        ASSERT_TRUE(TemporaryFile::create(dir.path(), second, naming).ok());
        EXPECT_EQ(second->linkAs(dir.file("placed")).error, EEXIST);
        ASSERT_EQ(::write(second->fd(), "two", 3), 3);
        EXPECT_EQ(second->replace(dir.file("placed")).error, 0);
        first.reset();
        second.reset();
        EXPECT_EQ(test::readText(dir.file("placed")), "two");
        EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"placed"});
        ::unlink(dir.file("placed").c_str());
    }
}

TEST(Interruption, ASignalRemovesHiddenNamesAndWaitsForAWriteInPlace)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        TempDir dir;
        const std::string report = test::inChild([&]() -> std::string {
            installInterruptionCleanup();
            std::optional<TemporaryFile> file;
            if (!TemporaryFile::create(dir.path(), file, TemporaryNaming::Hidden).ok()) return "no temporary file";
            {
                const CriticalWrite critical;
                ::raise(signal);  // deferred until the write is whole
                test::writeFile(dir.file("finished"), std::string("whole"));
            }
            return "lived on after the signal";
        });
        EXPECT_EQ(report, "[child ended by signal " + std::to_string(signal) + "]");
        EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"finished"}) << signal;
    }
}
}  // namespace
}  // namespace kelmorite
