// Running part of a test in a child process: as a normal user, or with a
// small file system of its own, without changing the test process itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <sys/types.h>

namespace kelmorite::test {

// What a child's body reports: "" when all went as expected, otherwise what went wrong.
using ChildBody = std::function<std::string()>;

// Runs the body in a forked child and gives its report, or how the child
// ended when it did not report (a crash, a signal).
std::string inChild(const ChildBody& body);

bool runningAsRoot();

// A user and group that own nothing on the machine: a throw-away user.
inline constexpr uid_t kOtherUser = 61001;
inline constexpr gid_t kOtherGroup = 61001;
inline constexpr uid_t kThirdUser = 61002;

// Runs the body in a child as a normal user, so that permission bits bind it:
// when the tests run as root (as in CI) the child takes the uid and gid with
// only the given supplementary group; otherwise the child runs as the
// current user and uid, gid and group are ignored.
std::string asNormalUser(uid_t uid, gid_t gid, const ChildBody& body, gid_t supplementaryGroup = gid_t(-1));

// Runs the body in a child that has its own mount namespace with a tmpfs of
// the given size mounted on directory, which the parent never sees. Needs
// root or unprivileged user namespaces; gives "unavailable: ..." otherwise.
std::string onSmallTmpfs(const std::string& directory, std::size_t kibibytes, const ChildBody& body);

}  // namespace kelmorite::test
