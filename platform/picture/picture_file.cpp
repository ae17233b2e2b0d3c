// Picture files: the extension check, opening for the readers and the safe save.
#include "platform/picture/picture_file.h"

#include "platform/picture/bmp_writer.h"
#include "platform/picture/picture_errors.h"
#include "platform/system/safe_write.h"

#include <algorithm>
#include <cctype>

namespace kelmorite {

std::string fileExtension(const std::string& path)
{
    // Searching for either character finds a dot only when no slash follows it: "dir.d/file" stops
    // at the slash and gives "", not "d/file".
    const auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return {};
    return path.substr(dot + 1);
}

void checkPictureExtension(const std::string& path)
{
    const std::string extension = fileExtension(path);
    std::string lower = extension;
    // The cast to unsigned char keeps tolower defined for bytes above 127; the error still shows
    // the extension in its original letter case.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower != "bmp") throw unknownExtension(extension);
}

FileByteSource openPicture(const std::string& path)
{
    checkPictureExtension(path);
    // FileByteSource cannot be copied, so this returns the new object in place, by the guaranteed
    // elision of a returned temporary.
    return FileByteSource(path);
}

void raiseWriteOutcome(const WriteOutcome& outcome, const std::string& path)
{
    if (outcome.done()) return;
    switch (outcome.stage) {
    case WriteOutcome::Stage::Done: throw writeFailure("", outcome, path);
    case WriteOutcome::Stage::Create: throw writeFailure(cannotCreateFile(path, outcome.error).what(), outcome, path);
    case WriteOutcome::Stage::Write:
    case WriteOutcome::Stage::Damaged: throw writeFailure(streamWriteError().what(), outcome, path);
    }
}

void savePicture(const Bitmap& bitmap, const std::string& path)
{
    // The check comes before encoding, so an empty bitmap neither creates nor replaces any file.
    if (bitmap.empty()) return;
    raiseWriteOutcome(writeFileSafely(path, encodeBmp32(bitmap)), path);
}

bool addPicture(WriteBatch& batch, std::size_t key, const Bitmap& bitmap, const std::string& path)
{
    if (bitmap.empty()) return true;
    const WriteOutcome outcome = batch.add(key, path, encodeBmp32(bitmap));
    // A file the batch keeps is checked before the outcome is raised, so it gives false instead of
    // an error.
    if (batch.keptExisting(outcome)) return false;
    raiseWriteOutcome(outcome, path);
    return true;
}

}  // namespace kelmorite
