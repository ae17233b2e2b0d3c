// Opening a picture file and saving one to a file.
#pragma once

#include "platform/picture/bitmap.h"
#include "platform/picture/byte_source.h"
#include "platform/system/write_batch.h"
#include "platform/system/write_outcome.h"

#include <string>

namespace kelmorite {

// The extension of a path's file name without its dot ("" when the name has
// no dot): the text after the last dot that follows the last "/".
std::string fileExtension(const std::string& path);

// Raises "Unknown picture file extension (.%s)" unless the path's extension
// is "bmp" in any letter case: the only kind of picture read.
void checkPictureExtension(const std::string& path);

// Opens the picture file for the readers: the one way the programs open a
// picture. The kind is chosen by the extension, without regard to letter
// case: "bmp" is the only kind read, any other raises "Unknown picture file
// extension (.%s)". A file that cannot be opened raises "Cannot open file
// "%s". %s"; the readers then raise their own errors.
FileByteSource openPicture(const std::string& path);

// Writes the bitmap as a 32-bit BMP file with writeFileSafely: the file holds
// either its old content or the whole new one. An empty bitmap writes nothing
// and creates nothing. Raises "Cannot create file "%s". %s" when the file
// cannot be created or written (a missing directory, a directory of that
// name, a read-only file, no permission), and "Stream write error" when
// writing fails (a full disk); see raiseWriteOutcome.
void savePicture(const Bitmap& bitmap, const std::string& path);

// savePicture for many files made durable together: adds the bitmap's file
// to the batch under the key (see WriteBatch). Raises what savePicture
// raises for a refusal or a failed write; the placing is commit()'s, whose
// outcomes raiseWriteOutcome turns into the same texts. False when the batch
// keeps a file found under the name (WriteBatch::keptExisting).
bool addPicture(WriteBatch& batch, std::size_t key, const Bitmap& bitmap, const std::string& path);

// Nothing for a done write; otherwise raises what savePicture raises, with
// what the user must also hear of (a file that may be damaged, a temporary
// file left behind; see writeFailure).
void raiseWriteOutcome(const WriteOutcome& outcome, const std::string& path);

}  // namespace kelmorite
