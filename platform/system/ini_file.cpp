// The INI file on disk.
#include "platform/system/ini_file.h"

#include "platform/system/directories.h"
#include "platform/system/errors.h"
#include "platform/system/ini_text.h"
#include "platform/system/paths.h"
#include "platform/system/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

// How long a write waits for another program's lock on the directory, and
// how often it tries: another copy's write takes milliseconds, so a lock held
// longer belongs to a program stopped or hung, and the write is refused
// rather than freezing the window.
constexpr auto kLockWait = std::chrono::seconds(3);
constexpr auto kLockRetry = std::chrono::milliseconds(5);

int systemOpen(const char* path, int flags) { return ::open(path, flags); }

// The file's text, or why there is none.
struct FileText {
    enum class State { Read, Absent, Unreadable };
    State state = State::Absent;
    std::string text;
};

FileText unreadable() { return {FileText::State::Unreadable, {}}; }

// The whole text of the file. Absent only when the path names nothing: an
// open that fails while the file is there (a network file system may even
// say ENOENT for a moment) is a file that cannot be read, whose content a
// write must not replace.
FileText readText(const IniFileCalls& calls, const std::string& path)
{
    // Opened without blocking and read only when it is a regular file, so
    // that a pipe or a device in the file's place cannot hang the program.
    const int fd = calls.openFile(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) return unreadable();
        struct stat info {};
        const bool absent = ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
        return absent ? FileText{FileText::State::Absent, {}} : unreadable();
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::uint64_t(info.st_size) > kMaxIniFileSize) {
        ::close(fd);
        return unreadable();
    }
    FileText file{FileText::State::Read, {}};
    // Sized once from the file's size; a file that grows meanwhile still
    // reads whole up to the cap.
    file.text.resize(std::size_t(info.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == file.text.size()) {
            if (done > kMaxIniFileSize) break;
            file.text.resize(std::min(done * 2, kMaxIniFileSize + 1));
        }
        const ssize_t n = ::read(fd, file.text.data() + done, file.text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.state = FileText::State::Unreadable;
            break;
        }
        if (n == 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    if (file.state != FileText::State::Read || done > kMaxIniFileSize) return unreadable();
    file.text.resize(done);
    return file;
}

// An exclusive advisory lock on the settings file's directory, held for one
// read-modify-write. The file is replaced by a rename at every write, so a
// lock on the file would be on the old file, which the next writer no longer
// opens; the directory stays.
class DirectoryLock {
public:
    DirectoryLock(const IniFileCalls& calls, const std::string& directory) : fd_(take(calls, directory)) {}
    ~DirectoryLock()
    {
        if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Held, or the write goes without it (see take); false when the write
    // must be refused.
    bool usable() const { return fd_ != kFailed; }

private:
    static constexpr int kFailed = -2;
    static constexpr int kUnlocked = -1;

    static int take(const IniFileCalls& calls, const std::string& directory)
    {
        const int fd = calls.openFile(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A directory the user may enter and write but not read cannot be
        // opened, so it cannot be locked: the write goes on unlocked, as one
        // without any lock would, rather than being refused where it can
        // still succeed.
        if (fd < 0) return errno == EACCES ? kUnlocked : kFailed;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            if (calls.lockFile(fd, LOCK_EX | LOCK_NB) == 0) return fd;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(kLockRetry);
        }
        ::close(fd);
        return kFailed;
    }

    int fd_;
};

}  // namespace

const IniFileCalls kSystemIniFileCalls{systemOpen, ::flock};

std::string IniFile::readString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const FileText file = readText(*calls_, path_);
    if (file.state != FileText::State::Read) return fallback;
    return findIniValue(file.text, section, key).value_or(fallback);
}

int IniFile::readInteger(const std::string& section, const std::string& key, int fallback) const
{
    return parseIniInteger(readString(section, key, "")).value_or(fallback);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    // A line break would end the line early and let the rest pose as other
    // keys or sections: such a value cannot be stored.
    for (const std::string* text : {&section, &key, &value})
        if (text->find_first_of("\r\n") != std::string::npos) throw unableToWriteTo(path_);
    const std::string directory = directoryOf(path_);
    if (createDirectory_ && directory != "." && directory != "/" && !makeDirectories(directory, 0700).ok())
        throw unableToWriteTo(path_);
    const DirectoryLock lock(*calls_, directory);
    if (!lock.usable()) throw unableToWriteTo(path_);
    std::string updated;
    {
        const FileText file = readText(*calls_, path_);
        // A file that cannot be read is not rewritten: its content would be lost.
        if (file.state == FileText::State::Unreadable) throw unableToWriteTo(path_);
        updated = withIniValue(file.text, section, key, value);
    }
    // Nor is a file made that this program could not read back.
    if (updated.size() > kMaxIniFileSize) throw unableToWriteTo(path_);
    const auto outcome =
        writeFileSafely(path_, {reinterpret_cast<const std::uint8_t*>(updated.data()), updated.size()});
    if (!outcome.done())
        throw writeFailure(outcome.stage == WriteOutcome::Stage::Done ? "" : unableToWriteTo(path_).what(), outcome,
                           path_);
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

}  // namespace kelmorite
