// The program's errors: exceptions whose text is exactly what the user reads.
#pragma once

#include "platform/system/write_outcome.h"

#include <new>
#include <stdexcept>
#include <string>

namespace kelmorite {

// An error the user sees: what() is the complete message, as shown.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends the current action without a message; the window's guard swallows it.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The texts of this layer, each made in one place.

// A directory that cannot be entered or listed.
Error fileAccessDenied();

// A settings file that could not be written (it is left as it was).
Error unableToWriteTo(const std::string& path);

// A write that did not end done, as the user reads it: the text of its kind
// (given; empty for a write that is done but left a temporary file), then, each
// on a line of its own, "The file "%s" may be damaged. %s" for a write in
// place whose old bytes could not be put back, and "The temporary file "%s"
// could not be removed" for a stray temporary file.
Error writeFailure(const std::string& text, const WriteOutcome& outcome, const std::string& path);

// What shows for an error that carries no text of its own.
inline constexpr const char* kUnknownErrorText = "Unknown error";

// The system's reason for an error number, as the user reads it.
std::string systemReason(int errorNumber);

// "System Error.  Code: %d." a line break and the reason: the system could not
// make something (memory, resources) for the given error number.
Error systemError(int errorNumber);

// The text the user reads for any error that ends an action: an Error's own
// text; for an allocation that failed in a library (std::bad_alloc,
// std::length_error) the "System Error" text of ENOMEM; for a system error
// from a library the "System Error" text of its number; for anything else
// its text. No library's wording of a failed allocation reaches a user: this
// is the one place that turns a failed allocation into the user's text.
std::string userMessage(const std::exception& error);

// Runs work and gives its result; an allocation that fails inside it raises
// an Error with userMessage's text for it, so that a reader's own errors and
// a failed allocation reach the caller alike, as Errors.
template <class Work>
decltype(auto) withMemoryError(Work&& work)
{
    try {
        return work();
    } catch (const std::bad_alloc& error) {
        throw Error(userMessage(error));
    }
}

}  // namespace kelmorite
