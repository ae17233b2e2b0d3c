// Holding replaced files open and closing them on threads of their own.
#include "platform/system/file_releaser.h"

#include <fcntl.h>
#include <unistd.h>

namespace kelmorite {

FileReleaser::FileReleaser(std::size_t most, unsigned threads) : most_(most), threadCount_(threads) {}

FileReleaser::~FileReleaser()
{
    // Each thread closes what is left in the queue before it ends.
    for (auto& thread : threads_) thread.request_stop();
    threads_.clear();
}

bool FileReleaser::start() noexcept
{
    if (!tried_) {
        tried_ = true;
        try {
            // Room for every file that may be held, so that handing one over
            // never allocates.
            queue_.reserve(most_);
            threads_.reserve(threadCount_);
            for (unsigned t = 0; t < threadCount_; ++t)
                threads_.emplace_back([this](const std::stop_token& stop) noexcept { close(stop); });
        } catch (...) {
            // Memory, or a limit of threads: those running suffice.
        }
    }
    return !threads_.empty();
}

int FileReleaser::hold(const std::string& path) noexcept
{
    {
        const std::lock_guard lock(mutex_);
        if (held_ >= most_ || !start()) return -1;
        ++held_;  // counted before it is opened, so that no more than most are ever open
    }
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const std::lock_guard lock(mutex_);
        --held_;
    }
    return fd;
}

void FileReleaser::release(int fd) noexcept
{
    if (fd < 0) return;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(fd);  // within the room reserved at the start
    }
    handed_.notify_one();
}

std::size_t FileReleaser::held() const
{
    const std::lock_guard lock(mutex_);
    return held_;
}

bool FileReleaser::started() const
{
    const std::lock_guard lock(mutex_);
    return !threads_.empty();
}

void FileReleaser::close(const std::stop_token& stop) noexcept
{
    std::unique_lock lock(mutex_);
    for (;;) {
        handed_.wait(lock, stop, [&] { return !queue_.empty(); });
        if (queue_.empty()) return;  // stopped, and nothing is left
        const int fd = queue_.back();
        queue_.pop_back();
        lock.unlock();
        ::close(fd);
        lock.lock();
        --held_;
    }
}

}  // namespace kelmorite
