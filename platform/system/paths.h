// Paths as text, and the directories a path starts from: each helper once,
// for the write path, the settings, the browsers and the batch tool.
#pragma once

#include <string>
#include <vector>

namespace kelmorite {

// The directory part of a path: the text before its last "/", "/" for a
// file in the root, "." for a bare name.
std::string directoryOf(const std::string& path);

// The name inside the directory: the directory, one "/" unless it ends in
// one (an empty directory is the root), then the name. "/" and "a" give "/a".
std::string joinPath(const std::string& directory, const std::string& name);

// True when the path is the directory or lies below it ("/homework" is not
// below "/home").
bool isWithin(const std::string& path, const std::string& directory);

// "/" and every directory down to the given one: "/", "/home", "/home/x".
std::vector<std::string> pathFromRoot(const std::string& directory);

// The process's current directory ("/" when it has none).
std::string currentDirectory();

// The user's home directory: home (the value of $HOME) when it is an
// absolute path, else the password database's, else "/".
std::string homeDirectory(const char* home);

}  // namespace kelmorite
