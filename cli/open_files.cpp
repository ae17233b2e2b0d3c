// Open-file limits and the table of open files.
#include "cli/open_files.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelmorite::cli {
namespace {

// Stands for a limit too large to matter (RLIM_INFINITY).
constexpr std::size_t kNoLimit = std::size_t(1) << 20;
// Without /proc, the numbers tried for open files.
constexpr std::size_t kNumbersTried = 4096;

// With /proc, each entry but "." and ".." is an open descriptor, and one of them is the listing's
// own. Without it, each number below the limit (at most 4096) is tried with F_GETFD, which
// succeeds only on an open descriptor.
std::size_t countOpenFiles(std::size_t limit)
{
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        std::size_t count = 0;
        while (const dirent* entry = ::readdir(directory))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(directory);
        return count > 0 ? count - 1 : 0;  // the listing's own
    }
    std::size_t count = 0;
    for (std::size_t fd = 0; fd < std::min(limit, kNumbersTried); ++fd) count += ::fcntl(int(fd), F_GETFD) >= 0;
    return count;
}

}  // namespace

OpenFiles openFilesAtStart()
{
    OpenFiles files;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        // The soft limit is raised to the hard one. If that is refused, the old soft limit stands.
        if (limit.rlim_cur != limit.rlim_max) {
            rlimit raised = limit;
            raised.rlim_cur = limit.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
        }
        // RLIM_INFINITY, and any limit above 2^20, counts as 1048576.
        files.limit =
            limit.rlim_cur == RLIM_INFINITY ? kNoLimit : std::size_t(std::min<rlim_t>(limit.rlim_cur, kNoLimit));
    } else {
        // Without getrlimit, the limit is taken as 1024.
        files.limit = 1024;
    }
    files.open = countOpenFiles(files.limit);
    return files;
}

void reserveOpenFiles(std::size_t count, const OpenFiles& files)
{
    // A zero limit would make limit - 1 wrap around.
    if (files.limit == 0) return;
    // count 5000 with limit 1024 gives last 1023.
    const std::size_t last = std::min({count, files.limit - 1, std::size_t(INT_MAX)});
    const int any = ::open("/", O_PATH | O_CLOEXEC);
    if (any < 0) return;
    // A descriptor at or above last is asked for and closed at once, so the table is first sized
    // for that number. If none is free, nothing more is done.
    const int far = ::fcntl(any, F_DUPFD_CLOEXEC, int(last));
    if (far >= 0) ::close(far);
    ::close(any);
}

}  // namespace kelmorite::cli
