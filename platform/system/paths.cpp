// Path text helpers and the process's own directories.
#include "platform/system/paths.h"

#include <cstdlib>
#include <memory>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

namespace kelmorite {

std::string directoryOf(const std::string& path)
{
    // Trailing slashes are not stripped, so "a/b/" gives "a/b", while "/a" gives "/" because a
    // slash at index 0 leaves an empty directory part.
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string joinPath(const std::string& directory, const std::string& name)
{
    // An empty directory also gets no extra slash: "" and "a" give "/a".
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

bool isWithin(const std::string& path, const std::string& directory)
{
    // Every absolute path lies within the root; the general test below would wrongly demand a
    // second "/" after the first.
    if (directory == "/") return !path.empty() && path[0] == '/';
    // The prefix must end at a "/" boundary, so "/home/x" passes for "/home" and "/homework"
    // fails.
    return path == directory || (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
                                 path[directory.size()] == '/');
}

std::vector<std::string> pathFromRoot(const std::string& directory)
{
    std::vector<std::string> path{"/"};
    std::string walked;
    std::stringstream parts(directory);
    for (std::string part; std::getline(parts, part, '/');) {
        // Leading, doubled and trailing slashes make empty parts that are skipped: "//a//b/" gives
        // "/", "/a", "/a/b". A relative "a/b" is walked as if absolute.
        if (part.empty()) continue;
        walked += "/" + part;
        path.push_back(walked);
    }
    return path;
}

std::string currentDirectory()
{
    // With a null buffer and size 0, getcwd allocates the string itself, hence the std::free
    // deleter; a null result means it failed.
    std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

std::string homeDirectory(const char* home)
{
    // An empty or relative $HOME is ignored.
    if (home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

}  // namespace kelmorite
