// The texts of the errors that loading and saving pictures raise.
#pragma once

#include "platform/system/errors.h"

#include <string>

namespace kelmorite {

// A refused or unreadable picture. what() is the user's text, which is the
// same for many causes ("Bitmap image is not valid"); reason() names the
// check that refused it ("planes", "bit count", "cut colour table", ...), for
// tests and diagnostics. The reasons are fixed strings.
class BmpError : public Error {
public:
    BmpError(const std::string& text, const char* reason) : Error(text), reason_(reason) {}
    const char* reason() const noexcept { return reason_; }

private:
    const char* reason_;
};

// A file that could not be opened; error() is the system's error number,
// for a caller that may try again (too many files open at that moment).
class OpenError : public Error {
public:
    OpenError(const std::string& text, int error) : Error(text), error_(error) {}
    int error() const noexcept { return error_; }

private:
    int error_;
};

BmpError invalidBitmap(const char* reason);                    // "Bitmap image is not valid"
BmpError streamReadError(const char* reason);                  // "Stream read error"
BmpError tooManyPixels();                                      // "System Error.  Code: 12." (reason "pixel count")
Error streamWriteError();                                      // "Stream write error"
OpenError cannotOpenFile(const std::string& path, int error);  // "Cannot open file "%s". %s"
Error cannotCreateFile(const std::string& path, int error);    // "Cannot create file "%s". %s"
Error unknownExtension(const std::string& extension);          // "Unknown picture file extension (.%s)"

}  // namespace kelmorite
