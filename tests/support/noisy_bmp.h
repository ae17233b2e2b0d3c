// Large generated BMP pictures: gradients with some noise, so that no reader
// can take a shortcut on uniform data. The tests compare the readers on them;
// the benchmarks time the readers on them.
#pragma once

#include <string>
#include <vector>

namespace kelmorite::test {

// The pictures by name: 24-bit 1000, 4000 and 8000 square ("rgb24_1000",
// "rgb24_4000", "rgb24_8000"), 8-bit palette 4000 ("pal8_4000"), RLE8 4000
// with both encoded and literal runs ("rle8_4000"), 32-bit bit fields 4000
// with the red and blue masks swapped ("bf32_4000").
std::vector<std::string> noisyBmpNames();

// The side of the named picture (all are square); raises
// std::invalid_argument for an unknown name.
int noisyBmpSide(const std::string& name);

// The bytes of the named picture, made in memory, the same at every call.
std::vector<unsigned char> makeNoisyBmp(const std::string& name);

}  // namespace kelmorite::test
