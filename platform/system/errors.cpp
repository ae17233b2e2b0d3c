// The system's error texts.
#include "platform/system/errors.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace kelmorite {

Error fileAccessDenied() { return Error("File access denied"); }

Error unableToWriteTo(const std::string& path) { return Error("Unable to write to " + path); }

// Starts from the given text and puts a line break before each added line only when something is
// already there, so an empty text starts at the first added line; with neither damage nor a stray
// file the result is the text alone.
Error writeFailure(const std::string& text, const WriteOutcome& outcome, const std::string& path)
{
    std::string lines = text;
    auto line = [&](const std::string& more) { lines += (lines.empty() ? "" : "\n") + more; };
    if (outcome.stage == WriteOutcome::Stage::Damaged)
        line("The file \"" + path + "\" may be damaged. " + systemReason(outcome.error));
    if (!outcome.stray.empty()) line("The temporary file \"" + outcome.stray + "\" could not be removed");
    return Error(lines);
}

std::string systemReason(int errorNumber)
{
    // strerror_r in its GNU form returns the text, which may not be the buffer.
    char buffer[256];
    return ::strerror_r(errorNumber, buffer, sizeof buffer);
}

Error systemError(int errorNumber)
{
    return Error("System Error.  Code: " + std::to_string(errorNumber) + ".\n" + systemReason(errorNumber));
}

std::string userMessage(const std::exception& error)
{
    // An Error keeps its own text, whatever else it might also be.
    if (dynamic_cast<const Error*>(&error) != nullptr) return error.what();
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
        dynamic_cast<const std::length_error*>(&error) != nullptr)
        return systemError(ENOMEM).what();
    // Only codes of the generic or system category become the System Error text of their number;
    // codes of any other category keep their own text.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error);
        system != nullptr &&
        (system->code().category() == std::generic_category() || system->code().category() == std::system_category()))
        return systemError(system->code().value()).what();
    return error.what();
}

}  // namespace kelmorite
