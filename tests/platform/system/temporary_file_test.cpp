// Temporary files and the end by a signal: short hidden names that go with
// the file or its placing, and that a termination signal removes.
#include "platform/system/temporary_file.h"

#include "platform/system/interruption.h"
#include "tests/support/child_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;

// Placing one file and then replacing it by another leaves the second's
// bytes under the name and nothing else in the directory.
void expectPlacing(const std::string& directory)
{
    std::optional<TemporaryFile> first, second;
    ASSERT_TRUE(TemporaryFile::create(directory, first).ok());
    ASSERT_EQ(::write(first->fd(), "one", 3), 3);
    EXPECT_EQ(first->linkAs(directory + "/placed").error, 0);
    ASSERT_TRUE(TemporaryFile::create(directory, second).ok());
    EXPECT_EQ(second->linkAs(directory + "/placed").error, EEXIST);
    ASSERT_EQ(::write(second->fd(), "two", 3), 3);
    EXPECT_EQ(second->replace(directory + "/placed").error, 0);
    first.reset();
    second.reset();
    EXPECT_EQ(test::readText(directory + "/placed"), "two");
    EXPECT_EQ(test::listNames(directory), std::vector<std::string>{"placed"});
    ::unlink((directory + "/placed").c_str());
}

// The directory the fault library refuses unnamed files in, for the halves
// below that run under it.
std::string withoutUnnamedFiles()
{
    const char* directory = std::getenv("KELMORITE_FAULT_PREFIX");
    return directory != nullptr ? directory : "";
}

// Runs the named disabled test of this program in a child under the fault
// library, which fails O_TMPFILE in a fresh directory as a file system
// without unnamed files does (EOPNOTSUPP), and nothing else.
void expectPassesWithoutUnnamedFiles(const std::string& name)
{
    TempDir dir;
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string script = "LD_PRELOAD='" KELMORITE_FAULT_SHIM "' KELMORITE_FAULT_PREFIX='" + dir.path() +
                               "' KELMORITE_FAULT_PERMILLE=0 KELMORITE_FAULT_NO_TMPFILE=1 ASAN_OPTIONS='" +
                               (asan != nullptr ? std::string(asan) + ":" : "") +
                               "verify_asan_link_order=0' exec /proc/" + std::to_string(::getpid()) +
                               "/exe --gtest_also_run_disabled_tests --gtest_filter=" + name;
    const test::ProcessRun run = test::runProcess({"/bin/sh", "-c", script}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

TEST(TemporaryFileWithoutUnnamedFiles, DISABLED_AHiddenNameIsShortAndGoesWithTheFileOrItsPlacing)
{
    const std::string directory = withoutUnnamedFiles();
    ASSERT_NE(directory, "");
    {
        std::optional<TemporaryFile> file;
        const SystemResult created = TemporaryFile::create(directory, file);
        ASSERT_TRUE(file) << std::strerror(created.error);
        const auto names = test::listNames(directory);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind(".kelmorite-", 0), 0u);
        EXPECT_EQ(names[0].size(), 19u);
    }
    EXPECT_TRUE(test::listNames(directory).empty()) << "dropped unplaced";
    expectPlacing(directory);
}

// The hidden-name fallback, for file systems without unnamed files.
TEST(TemporaryFile, AHiddenNameIsShortAndGoesWithTheFileOrItsPlacing)
{
    expectPassesWithoutUnnamedFiles(
        "TemporaryFileWithoutUnnamedFiles.DISABLED_AHiddenNameIsShortAndGoesWithTheFileOrItsPlacing");
    TempDir dir;
    expectPlacing(dir.path());  // unnamed where the file system offers it
}

TEST(InterruptionWithoutUnnamedFiles, DISABLED_ASignalRemovesHiddenNamesAndWaitsForAWriteInPlace)
{
    ASSERT_NE(withoutUnnamedFiles(), "");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        const std::string directory = withoutUnnamedFiles() + "/" + std::to_string(signal);
        ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
        const std::string report = test::inChild([&]() -> std::string {
            installInterruptionCleanup();
            std::optional<TemporaryFile> file;
            if (!TemporaryFile::create(directory, file).ok()) return "no temporary file";
            if (!file->named()) return "an unnamed file";
            {
                const CriticalWrite critical;
                ::raise(signal);  // deferred until the write is whole
                test::writeFile(directory + "/finished", std::string("whole"));
            }
            return "lived on after the signal";
        });
        EXPECT_EQ(report, "[child ended by signal " + std::to_string(signal) + "]");
        EXPECT_EQ(test::listNames(directory), std::vector<std::string>{"finished"}) << signal;
    }
}

TEST(Interruption, ASignalRemovesHiddenNamesAndWaitsForAWriteInPlace)
{
    expectPassesWithoutUnnamedFiles(
        "InterruptionWithoutUnnamedFiles.DISABLED_ASignalRemovesHiddenNamesAndWaitsForAWriteInPlace");
}

}  // namespace
}  // namespace kelmorite
