// A new file that gets its final name only once it is complete.
#pragma once

#include "platform/system/interruption.h"
#include "platform/system/system_result.h"

#include <optional>
#include <string>

namespace kelmorite {

class TemporaryFile {
public:
    // Opens a new file in the directory for reading and writing, mode 0666
    // less the umask: an unnamed one where the file system offers it, so that nothing
    // is left if the program ends before it is placed; otherwise one with a
    // short hidden name (".kelmorite-" and 8 characters, whatever the final
    // name), which a termination signal removes. The file is given in file;
    // a directory that refuses a new file leaves it empty and fails.
    static SystemResult create(const std::string& directory, std::optional<TemporaryFile>& file);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile();

    int fd() const { return fd_; }
    bool named() const { return !name_.empty(); }

    // Gives the written file the path as its name; the path must not exist
    // yet (EEXIST).
    SystemResult linkAs(const std::string& path);
    // Puts the written file in place of the path in one step, replacing what
    // is there.
    SystemResult replace(const std::string& path);

    // Closes the file and removes its hidden name, if it still has one (the
    // file was not placed). Gives the path of a name that could not be
    // removed, "" when none is left: the user must hear of a stray file.
    std::string finish();

private:
    TemporaryFile(std::string directory, int directoryFd, int fd, std::string name);
    // Gives the unnamed file a fresh hidden name in its directory.
    SystemResult giveHiddenName();
    // Closes both descriptors and removes the hidden name; allocates nothing.
    void close() noexcept;
    // Removes the hidden name; on failure keeps it as stray_.
    void dropName() noexcept;

    std::string directory_;
    int directoryFd_ = -1;
    int fd_ = -1;
    std::string name_;   // the hidden name in the directory, "" while unnamed
    std::string stray_;  // a hidden name that could not be removed
    TemporaryName registration_;
};

}  // namespace kelmorite
