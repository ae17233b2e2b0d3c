// A staged write whose path is taken by another writer between the look at
// the name and the link, as when two processes make the same tile: the file
// that appeared is treated as one that stood there.
#include "platform/system/staged_write.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

// Set by a test: the next link to this path first finds a file made there
// with this mode (and a second link, when named), as if another process had
// just placed it.
std::string appearAt;
mode_t appearingMode = 0644;
std::string appearingSecondLink;

}  // namespace
}  // namespace kelmorite

// Every linkat of the test program passes here; the library's calls too.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved
extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags)
{
    using Real = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "linkat"));
    if (!kelmorite::appearAt.empty() && kelmorite::appearAt == to) {
        kelmorite::appearAt.clear();
        const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool written = ::write(fd, "theirs", 6) == 6;
            ::fchmod(fd, kelmorite::appearingMode);
            ::close(fd);
            if (!written) ::unlink(to);
            if (!kelmorite::appearingSecondLink.empty()) ::link(to, kelmorite::appearingSecondLink.c_str());
        }
    }
    return real(fromDirectory, from, toDirectory, to, flags);
}

namespace kelmorite {
namespace {

using test::TempDir;

TEST(StagedWrite, AFileThatAppearsBeforeTheLinkIsTakenAsOneThatStoodThere)
{
    struct Case {
        const char* what;
        mode_t mode;              // the appearing file's mode
        bool linked;              // it has a second hard link
        const char* failure;      // the placing's error, "" when done
        const char* content;      // what the path holds after
        const char* linkContent;  // what its second link holds after
    };
    const Case cases[] = {
        {"replaced", 0644, false, "", "ours", nullptr},
        {"read-only: refused", 0444, false, "Permission denied", "theirs", nullptr},
        {"with a second link: written in place", 0644, true, "", "ours", "ours"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("tile_1x1.Bmp");
        const std::vector<std::uint8_t> bytes{'o', 'u', 'r', 's'};
        std::optional<StagedWrite> staged;
        ASSERT_TRUE(StagedWrite::stage(path, bytes, staged).done()) << c.what;
        appearAt = path;
        appearingMode = c.mode;
        appearingSecondLink = c.linked ? dir.file("second") : std::string();
        const WriteOutcome outcome = staged->finish(staged->place());
        appearAt.clear();
        EXPECT_EQ(outcome.done() ? std::string() : std::string(std::strerror(outcome.error)), c.failure) << c.what;
        EXPECT_EQ(test::readText(path), c.content) << c.what;
        if (c.linkContent != nullptr) {
            EXPECT_EQ(test::readText(dir.file("second")), c.linkContent) << c.what;
        }
        ::chmod(path.c_str(), 0644);
    }
}

}  // namespace
}  // namespace kelmorite
