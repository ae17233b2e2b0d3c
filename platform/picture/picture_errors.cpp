// Picture error texts, in one place.
#include "platform/picture/picture_errors.h"

#include <cerrno>

namespace kelmorite {

BmpError invalidBitmap(const char* reason) { return BmpError("Bitmap image is not valid", reason); }

BmpError streamReadError(const char* reason) { return BmpError("Stream read error", reason); }

// The user sees the system's out-of-memory text for a refused pixel count; only reason() tells it
// apart from a real failed allocation.
BmpError tooManyPixels() { return BmpError(systemError(ENOMEM).what(), "pixel count"); }

Error streamWriteError() { return Error("Stream write error"); }

OpenError cannotOpenFile(const std::string& path, int error)
{
    // The path is quoted exactly as given, then the system's reason; the error number is kept as
    // well, for a caller that may try again.
    return OpenError("Cannot open file \"" + path + "\". " + systemReason(error), error);
}

Error cannotCreateFile(const std::string& path, int error)
{
    return Error("Cannot create file \"" + path + "\". " + systemReason(error));
}

Error unknownExtension(const std::string& extension)
{
    return Error("Unknown picture file extension (." + extension + ")");
}

}  // namespace kelmorite
