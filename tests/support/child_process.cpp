// Child processes for tests: a pipe carries the body's report back.
#include "tests/support/child_process.h"

#include <exception>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelmorite::test {
namespace {

// Writes the whole report to the pipe, calling write again after a partial write, and gives up
// silently on an error or a zero-byte write. It then ends the child with _exit, which skips atexit
// handlers and stdio flushing, so the forked copy of the test never returns into the test's own
// code. For example, with a 10-byte text, a first write that takes 6 bytes is followed by one for
// the remaining 4 at offset 6.
[[noreturn]] void report(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::_exit(0);
}

// An exception derived from std::exception becomes a report starting "exception: ", so the parent
// gets a non-empty text instead of a child that died. Other exception types are not caught here.
std::string runBody(const ChildBody& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    }
}

}  // namespace

// The pipe is opened with O_CLOEXEC, so a program the body might exec does not inherit the write
// end. That inherited end would keep the parent's read from ever reaching end of file.
std::string inChild(const ChildBody& body)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(channel[0]);
        report(channel[1], runBody(body));
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    // Reads until end of file, which comes when the child exits, and only then calls waitpid.
    // Waiting first would hang the child on a full pipe if its report is longer than the pipe
    // buffer.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal keeps whatever part of its report it had already written, with
    // the signal number appended.
    if (WIFSIGNALED(status)) return text + "[child ended by signal " + std::to_string(WTERMSIG(status)) + "]";
    return text;
}

bool runningAsRoot() { return ::geteuid() == 0; }

std::string asNormalUser(uid_t uid, gid_t gid, const ChildBody& body, gid_t supplementaryGroup)
{
    return inChild([&]() -> std::string {
        if (runningAsRoot()) {
            // gid_t(-1) means no supplementary group: setgroups then gets a count of 0. The groups
            // and the gid must change before the uid, because once the uid is no longer root the
            // process may not change them.
            const int groups = supplementaryGroup == gid_t(-1) ? 0 : 1;
            if (::setgroups(std::size_t(groups), &supplementaryGroup) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                ::setresuid(uid, uid, uid) != 0)
                return "cannot become the normal user";
        }
        return body();
    });
}

std::string onSmallTmpfs(const std::string& directory, std::size_t kibibytes, const ChildBody& body)
{
    return inChild([&]() -> std::string {
        // The ids are read before any unshare. Inside a new user namespace they read as unmapped
        // until uid_map and gid_map are written.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS) != 0) {
            // Not root: a user namespace of our own may still mount.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "unavailable: no mount namespace";
            auto writeTo = [](const char* path, const std::string& text) {
                const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
                const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0) ::close(fd);
                return ok;
            };
            // Writing "deny" here is what lets an unprivileged process write gid_map. Its result
            // is not checked; a failure shows up as a failed gid_map write instead.
            writeTo("/proc/self/setgroups", "deny");
            if (!writeTo("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !writeTo("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
                return "unavailable: no user namespace";
        }
        // Makes every mount private to this namespace, so that the tmpfs below does not propagate
        // to the parent's mount tree.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "unavailable: mounts not private";
        // For 64 KiB this gives "size=64k,mode=0777"; mode 0777 lets a body running as any user
        // write to the mount.
        const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0777";
        if (::mount("kelmorite-test", directory.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return "unavailable: no tmpfs";
        return body();
    });
}

}  // namespace kelmorite::test
