// The pictures the fault tests make tiles of, each with the tile a run
// without faults makes of it.
#pragma once

#include "tests/faults/fault_process.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelmorite::faults {

struct Picture {
    std::string name;  // the file name in the sources' directory
    std::vector<std::uint8_t> bytes;
    bool broken = false;   // a broken file from the BMP suite
    std::string tileName;  // the tile's file name in the target directory
    // The tile a run without faults writes; none when that run refuses the
    // picture (a broken file).
    std::optional<std::vector<std::uint8_t>> tile;
};

// About 200 pictures of every coding the reader takes, of many sizes: 32-bit
// (encodeBmp32), 8-bit with a colour table, RLE8, 24-bit (top-down and
// bottom-up), and a few broken files from the BMP suite. The same set every
// time. The tiles come from the batch tool run without faults in directory
// (which it fills); throws when that run fails for any picture but the
// broken ones.
std::vector<Picture> makePictures(const Programs& programs, const std::string& directory);

}  // namespace kelmorite::faults
