// Failures on one line, with a text made in advance for a failed allocation.
#include "cli/failure.h"

#include "platform/system/errors.h"

#include <algorithm>
#include <ostream>

namespace kelmorite::cli {
namespace {

// One line, whatever the text holds: a reason on a line of its own joins the
// line with a blank.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The "System Error" text of a failed allocation on one line, made at the
// first call; empty in the unlikely case that even this could not be made.
const std::string& outOfMemoryText() noexcept
{
    static const std::string text = []() noexcept {
        try {
            return oneLine(userMessage(std::bad_alloc()));
        } catch (...) {
            return std::string();
        }
    }();
    return text;
}

}  // namespace

Failure::Failure(const Failure& other) noexcept : failed_(other.failed_) { setText(other.text_.c_str()); }

Failure& Failure::operator=(const Failure& other) noexcept
{
    if (this != &other) {
        failed_ = other.failed_;
        setText(other.text_.c_str());
    }
    return *this;
}

void Failure::setText(const char* text) noexcept
{
    try {
        text_ = text;
    } catch (...) {
        text_.clear();
    }
}

Failure Failure::of(const std::exception& error) noexcept
{
    Failure failure;
    failure.failed_ = true;
    try {
        failure.text_ = oneLine(userMessage(error));
    } catch (...) {
        failure.text_.clear();
    }
    return failure;
}

Failure Failure::current() noexcept
{
    try {
        throw;
    } catch (const std::exception& error) {
        return of(error);
    } catch (...) {
        return unknown();
    }
}

Failure Failure::unknown() noexcept
{
    Failure failure;
    failure.failed_ = true;
    failure.setText(kUnknownErrorText);
    return failure;
}

std::string_view Failure::text() const noexcept { return text_.empty() ? outOfMemoryText() : text_; }

std::ostream& operator<<(std::ostream& out, const Failure& failure) { return out << failure.text(); }

void prepareFailureTexts() noexcept { outOfMemoryText(); }

void writeFailure(std::ostream& err, const Failure& failure) { err << "kelmorite-tile: " << failure << '\n'; }

}  // namespace kelmorite::cli
