// Replaced files held open and closed on threads of their own: never more
// than allowed, every one closed by the end, none held where no thread runs.
#include "platform/system/file_releaser.h"

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(FileReleaser, HoldsNoMoreThanAllowedAndClosesEveryFileByTheEnd)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(dir.file("f" + std::to_string(i)));
        test::writeFile(paths.back(), std::string("old"));
    }
    std::vector<int> fds;
    {
        FileReleaser releaser(4, 2);
        EXPECT_FALSE(releaser.started());
        for (const auto& path : paths) fds.push_back(releaser.hold(path));
        EXPECT_TRUE(releaser.started());
        // Nothing handed back yet: the first four are held, the rest not.
        for (int i = 0; i < 4; ++i) EXPECT_GE(fds[std::size_t(i)], 0) << i;
        EXPECT_EQ(fds[4], -1);
        EXPECT_EQ(fds[5], -1);
        EXPECT_EQ(releaser.held(), 4u);
        // A name that is gone holds nothing and takes no place.
        EXPECT_EQ(releaser.hold(dir.file("absent")), -1);
        EXPECT_EQ(releaser.held(), 4u);
        for (const int fd : fds) {
            if (fd >= 0) {
                EXPECT_TRUE(isOpen(fd));
            }
            releaser.release(fd);
        }
        for (const auto& path : paths) ::unlink(path.c_str());
    }
    for (const int fd : fds) {
        if (fd >= 0) {
            EXPECT_FALSE(isOpen(fd)) << fd;
        }
    }
}

TEST(FileReleaser, HoldsNothingWhereNoneIsAllowedOrNoThreadStarts)
{
    TempDir dir;
    const std::string path = dir.file("old");
    test::writeFile(path, std::string("old"));

    FileReleaser none(0, 2);
    EXPECT_EQ(none.hold(path), -1);
    EXPECT_FALSE(none.started());

    // Every thread's stack larger than the address space the child may
    // still take: no thread starts, and none is tried again.
    const std::string report = test::inChild([&]() -> std::string {
        std::ifstream status("/proc/self/status");
        std::size_t kibibytes = 0;
        for (std::string word; status >> word;)
            if (word == "VmSize:" && status >> kibibytes) break;
        const rlimit limit{(kibibytes << 10) + (256u << 20), RLIM_INFINITY};
        pthread_attr_t attributes;
        if (kibibytes == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0 || ::pthread_attr_init(&attributes) != 0 ||
            ::pthread_attr_setstacksize(&attributes, std::size_t(1) << 30) != 0 ||
            ::pthread_setattr_default_np(&attributes) != 0)
            return "cannot limit the threads";
        FileReleaser releaser(4, 2);
        std::string failures;
        for (int attempt = 0; attempt < 2; ++attempt)
            if (const int fd = releaser.hold(path); fd != -1) {
                failures += "held without a thread; ";
                releaser.release(fd);
            }
        if (releaser.started()) failures += "started; ";
        if (releaser.held() != 0) failures += "counted as held; ";
        return failures;
    });
    EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace kelmorite
