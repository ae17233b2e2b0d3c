// Run-length data made at random, for tests of the RLE decoders.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace kelmorite::test {

// Run-length data of every kind of run, at random: encoded runs (alternating
// nibbles in RLE4) and absolute runs that start at odd and even columns and
// pass the row's end, deltas, early ends of line, and an end before the top.
inline std::vector<std::uint8_t> randomRunLengthData(std::mt19937& random, bool four, int width, int height)
{
    std::vector<std::uint8_t> data;
    auto next = [&](int n) { return int(random() % std::uint32_t(n)); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width && next(40) != 0;) {  // sometimes the line ends early
            switch (next(8)) {
            case 0: {  // a delta, at most to the next row
                const int dx = next(20), dy = next(4) == 0 ? 1 : 0;
                data.insert(data.end(), {0, 2, std::uint8_t(dx), std::uint8_t(dy)});
                x += dx;
                y += dy;
                break;
            }
            case 1:
            case 2:
            case 3: {  // indices as they are
                const int count = 3 + next(60);
                const int bytes = four ? (count + 1) / 2 : count;
                data.insert(data.end(), {0, std::uint8_t(count)});
                for (int i = 0; i < bytes; ++i) data.push_back(std::uint8_t(random()));
                if (bytes & 1) data.push_back(0);
                x += count;
                break;
            }
            default: {  // an encoded run
                const int count = 1 + next(90);
                data.insert(data.end(), {std::uint8_t(count), std::uint8_t(random())});
                x += count;
            }
            }
        }
        data.insert(data.end(), {0, 0});
        if (next(50) == 0) break;  // the data ends before the top
    }
    data.insert(data.end(), {0, 1});
    return data;
}

}  // namespace kelmorite::test
