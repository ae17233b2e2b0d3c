// How an error travels inside the system layer.
#pragma once

#include <cerrno>

namespace kelmorite {

// Done, or the system's error number of the step that failed: the one result
// every step inside platform/system gives (the write path's WriteOutcome is
// one that also tells where the write stopped). The layers above turn a
// failed one into an exception with the user's text.
struct [[nodiscard]] SystemResult {
    int error = 0;  // the error number, 0 when done

    bool ok() const { return error == 0; }
};

// A failure with the error number (not 0).
inline SystemResult systemFailure(int error) { return SystemResult{error}; }

// The failure of the system call that has just failed: its errno, read at
// once. A result is made right after the call that failed, never later, so
// that no result carries the errno of a call that did not set it.
inline SystemResult lastSystemError() { return SystemResult{errno}; }

// The result of the system call that has just returned: done when it
// succeeded, else its errno.
inline SystemResult systemCall(bool succeeded) { return succeeded ? SystemResult{} : lastSystemError(); }

}  // namespace kelmorite
