// The batch tool's sources as a compact list: the names end to end in
// blocks of memory, so that a million names cost their bytes and a word
// each, and a growing list never copies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelmorite::cli {

// Names in their order; a name may be marked too long (a list line longer
// than a path can be, kept as its start and "..."). A name is at most
// kLongest bytes. Adding may throw std::bad_alloc and then leaves the list
// as it was; reading throws nothing.
class SourceList {
public:
    // Longer than any argument can be (MAX_ARG_STRLEN) or a path joined
    // with a name.
    static constexpr std::size_t kLongest = (std::size_t(1) << 18) - 1;

    void add(std::string_view name, bool tooLong = false);
    // Gives back what growing in steps left unused of the names' words.
    void shrinkToFit() { names_.shrink_to_fit(); }

    std::size_t size() const noexcept { return names_.size(); }
    bool empty() const noexcept { return names_.empty(); }
    std::string_view operator[](std::size_t i) const noexcept
    {
        const std::uint64_t name = names_[i];
        const std::size_t at = std::size_t(name >> kPlaceShift);
        return {blocks_[at / kBlock].get() + at % kBlock, std::size_t(name & kLengthMask)};
    }
    bool tooLong(std::size_t i) const noexcept { return (names_[i] & kTooLong) != 0; }

private:
    // A block holds whole names: one that does not fit in what is left
    // starts the next.
    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    static_assert(kLongest <= kBlock);
    // A name is its place in the blocks (block * kBlock + offset), its
    // length and its mark, in one word.
    static constexpr unsigned kPlaceShift = 19;
    static constexpr std::uint64_t kLengthMask = kLongest;
    static constexpr std::uint64_t kTooLong = std::uint64_t(1) << 18;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = kBlock;  // bytes used in the last block (none yet: full)
    std::vector<std::uint64_t> names_;
};

}  // namespace kelmorite::cli
