// The full decode: every pixel of a BMP picture, into a bitmap. The programs
// read pictures through the sampled reader (sampled_picture.h); this is the
// reference the tests, the fuzz checks and the benchmarks compare it with,
// and it is built into a library of its own that the programs do not link.
#pragma once

#include "platform/picture/bitmap.h"
#include "platform/picture/bmp_layout.h"
#include "platform/picture/byte_source.h"

#include <span>
#include <string>

namespace kelmorite {

// Decodes a whole BMP picture: the core and information headers (12, 40, 52,
// 56, 64, 108 and 124 bytes), 1, 4, 8, 16, 24 and 32 bits per pixel,
// uncompressed, RLE8, RLE4 and bit fields, top-down rows where allowed.
// No bytes give an empty picture. Pixel data that stops short is read as far
// as it goes; the pixels it does not reach are black. Errors are those of
// readBmpLayout, and the "System Error" text when memory runs out. With a
// budget in the limits, the pixels are reserved from it while decoding.
Bitmap referenceDecode(std::span<const std::uint8_t> bytes, const BmpLimits& limits = {});
Bitmap referenceDecode(ByteSource& source, const BmpLimits& limits = {});

// The whole picture in the file, opened by openPicture (its checks and
// errors), then referenceDecode.
Bitmap referenceDecodeFile(const std::string& path);

}  // namespace kelmorite
