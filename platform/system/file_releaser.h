// Files replaced by a rename, closed on threads of their own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelmorite {

// A rename over a file that has no other name and is open nowhere frees the
// file within the rename: on ext4 mounted with discard about 0.1 ms a file,
// mostly spent waiting, on the thread that renames. Held open while the name
// changes, the file is freed only when that last descriptor closes; the
// releaser closes it on one of its threads, so that the renames go on at
// once and several files are freed at a time.
//
// It holds at most `most` files at once (they count against the process's
// open files). Past that, or where no thread can be started or the file
// cannot be opened, hold() gives -1 and the rename frees the file itself, as
// it would without the releaser. The threads start on the first hold(); the
// destructor closes every file held and ends them.
class FileReleaser {
public:
    // most: files held at once; threads: how many close them.
    FileReleaser(std::size_t most, unsigned threads);
    ~FileReleaser();
    FileReleaser(const FileReleaser&) = delete;
    FileReleaser& operator=(const FileReleaser&) = delete;

    // Opens the file at path only to hold it (O_PATH, a link at the end not
    // followed: harmless whatever stands there by then), or -1 when none is
    // held. Every descriptor given must go to release().
    int hold(const std::string& path) noexcept;
    // Hands a descriptor from hold() to the threads, which close it; -1 is
    // ignored.
    void release(int fd) noexcept;
    // The files held now: opened by hold() and not yet closed.
    std::size_t held() const;
    // Whether its threads run: false before the first hold(), and when none
    // could be started.
    bool started() const;

private:
    // Starts the threads once; false when none could be started.
    bool start() noexcept;
    // A thread's loop: closes what is handed over until the releaser ends.
    void close(const std::stop_token& stop) noexcept;

    const std::size_t most_;
    const unsigned threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable_any handed_;
    std::vector<int> queue_;  // handed over, not yet taken by a thread
    std::size_t held_ = 0;
    bool tried_ = false;  // start() was called
    std::vector<std::jthread> threads_;
};

}  // namespace kelmorite
