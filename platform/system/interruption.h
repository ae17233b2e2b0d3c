// Ending the program on SIGINT, SIGTERM, SIGHUP or SIGPIPE without leaving a
// stray or torn file behind.
#pragma once

#include <cstddef>

namespace kelmorite {

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE. On one of them
// every registered temporary name is removed and the program then ends by
// that same signal, as it would have without the handlers (a shell sees the
// same status, a pipe reader the same quiet end). While a file is being
// written in place (a CriticalWrite lives), the end waits until the last such
// write is complete, so that no signal cuts a file in half.
void installInterruptionCleanup();

// A hidden temporary name, removed by the handlers if the program is ended
// while the name exists. The name is held as a directory descriptor and a
// short name, so that removing it needs nothing but one system call.
class TemporaryName {
public:
    TemporaryName() = default;
    // Registers directoryFd/name (name at most 31 bytes). The descriptor
    // stays owned by the caller and must stay open while registered.
    TemporaryName(int directoryFd, const char* name);
    ~TemporaryName() { release(); }
    TemporaryName(TemporaryName&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    TemporaryName& operator=(TemporaryName&& other) noexcept;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    // The name is gone or has been put in place: no longer removed on a signal.
    void release();

private:
    std::ptrdiff_t slot_ = -1;
};

// While one lives, the handlers defer ending the program. Made when a file's
// old content is about to be overwritten; if the program has already been
// asked to end, making one ends it at once, before anything is touched.
class CriticalWrite {
public:
    CriticalWrite();
    ~CriticalWrite();
    CriticalWrite(const CriticalWrite&) = delete;
    CriticalWrite& operator=(const CriticalWrite&) = delete;
};

}  // namespace kelmorite
