// The settings file: an INI file read and written at every call.
#pragma once

#include <cstddef>
#include <string>

namespace kelmorite {

// The largest settings file read, in bytes; a write whose result would be
// larger is refused, so that the program never makes a file it cannot read.
inline constexpr std::size_t kMaxIniFileSize = std::size_t(16) << 20;

// The system calls a settings file goes through to open a file or directory
// (open(2) without O_CREAT) and to lock a directory (flock(2)). A test gives
// its own to fail one as a network file system may.
struct IniFileCalls {
    int (*openFile)(const char* path, int flags);
    int (*lockFile)(int fd, int operation);
};

// The system's own calls.
extern const IniFileCalls kSystemIniFileCalls;

// Bound to a file's full path. Creating the object touches no file; every
// read and every write goes to the file at that moment and nothing is held.
class IniFile {
public:
    // With createDirectory, the first write makes the file's directory (and
    // any missing above it) when it is not there, private to the user.
    explicit IniFile(std::string path, bool createDirectory = false, const IniFileCalls& calls = kSystemIniFileCalls)
        : path_(std::move(path)), createDirectory_(createDirectory), calls_(&calls)
    {
    }

    // A missing or unreadable file, section or key gives the default.
    std::string readString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // A value that is not a 32-bit integer gives the default.
    int readInteger(const std::string& section, const std::string& key, int fallback) const;
    // An integer: non-zero is true.
    bool readBool(const std::string& section, const std::string& key, bool fallback) const;

    // Replaces the value in place, keeping every other line, safely: on
    // failure the file is as it was and "Unable to write to %s" is raised with
    // the file's full path (see writeFileSafely). Refused the same way: a text
    // with a line break (it cannot be stored), a file that is there but cannot
    // be read (its content would be lost), a result larger than
    // kMaxIniFileSize, and a directory whose lock cannot be had.
    //
    // The read, the change and the write are one step for every program that
    // writes the file this way: each holds an advisory lock on the file's
    // directory (the file itself is replaced, so its own lock would not
    // serialise), waiting a few seconds at most for another holder.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    // Writes "1" or "0".
    void writeBool(const std::string& section, const std::string& key, bool value);

private:
    std::string path_;
    bool createDirectory_ = false;
    const IniFileCalls* calls_;
};

}  // namespace kelmorite
