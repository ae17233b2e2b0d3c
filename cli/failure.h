// A failure as the batch tool prints it: the user's text on one line, made
// also when memory has run out.
#pragma once

#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kelmorite::cli {

// What failed, as the user reads it (userMessage), on one line: a reason on
// a line of its own joins the line with a blank. Making the text takes
// memory, which may be what ran out: then the failure keeps no text of its
// own and reads as the "System Error" text of a failed allocation, made once
// before the run (prepareFailureTexts). Nothing here throws, so that a
// worker or the reporting loop can record a failure anywhere.
class Failure {
public:
    Failure() = default;  // nothing failed
    // A copy that finds no memory for the text reads as the allocation text.
    Failure(const Failure& other) noexcept;
    Failure& operator=(const Failure& other) noexcept;
    Failure(Failure&&) noexcept = default;
    Failure& operator=(Failure&&) noexcept = default;
    ~Failure() = default;

    static Failure of(const std::exception& error) noexcept;
    // The failure of the exception being handled: only inside a catch block.
    // Anything but a std::exception is unknown().
    static Failure current() noexcept;
    // "Unknown error": a failure that carries no text of its own.
    static Failure unknown() noexcept;

    explicit operator bool() const noexcept { return failed_; }
    // The text, as written below.
    std::string_view text() const noexcept;
    // Writes the text, without a line end.
    friend std::ostream& operator<<(std::ostream& out, const Failure& failure);

private:
    // The text, or none (the allocation text) when it cannot be made.
    void setText(const char* text) noexcept;

    bool failed_ = false;
    std::string text_;  // empty when it could not be made
};

// Makes the text a failure falls back on while there is memory for it: main
// calls it first thing.
void prepareFailureTexts() noexcept;

// Writes "kelmorite-tile: " and the failure as one line: a failure of the
// whole run rather than of one picture.
void writeFailure(std::ostream& err, const Failure& failure);

}  // namespace kelmorite::cli
