// The compact list of sources: names read back as added, across blocks.
#include "cli/source_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kelmorite::cli {
namespace {

TEST(SourceList, NamesReadBackAsAddedWhateverTheirLengths)
{
    // Lengths that fill blocks of a MiB unevenly, the longest name, empty
    // names, bytes of every value; some marked too long.
    std::vector<std::string> added;
    SourceList list;
    for (std::size_t i = 0; i < 4000; ++i) {
        const std::size_t length = i % 97 == 0 ? SourceList::kLongest : (i * 7919) % 3000;
        std::string name(length, '\0');
        for (std::size_t k = 0; k < length; ++k) name[k] = char((i + k * 31) & 0xFF);
        list.add(name, i % 5 == 0);
        added.push_back(std::move(name));
    }
    list.shrinkToFit();
    ASSERT_EQ(list.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        ASSERT_EQ(list[i], added[i]) << i;
        EXPECT_EQ(list.tooLong(i), i % 5 == 0) << i;
    }
    EXPECT_THROW(list.add(std::string(SourceList::kLongest + 1, 'x')), std::length_error);
    EXPECT_EQ(list.size(), added.size());
}

}  // namespace
}  // namespace kelmorite::cli
