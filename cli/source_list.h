// The batch tool's sources as a compact list: every name end to end in one
// buffer, so that a million names cost their bytes and a few more each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelmorite::cli {

// Names in their order; a name may be marked too long (a list line longer
// than a path can be, kept as its start and "..."). Adding may throw
// std::bad_alloc; reading throws nothing.
class SourceList {
public:
    void add(std::string_view name, bool tooLong = false);
    // Gives back what growing in steps left unused.
    void shrinkToFit();

    std::size_t size() const noexcept { return ends_.size(); }
    bool empty() const noexcept { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const noexcept
    {
        const std::size_t start = i == 0 ? 0 : endOf(i - 1);
        return std::string_view(bytes_).substr(start, endOf(i) - start);
    }
    bool tooLong(std::size_t i) const noexcept { return (ends_[i] & kTooLong) != 0; }

private:
    static constexpr std::uint64_t kTooLong = std::uint64_t(1) << 63;
    std::size_t endOf(std::size_t i) const noexcept { return std::size_t(ends_[i] & ~kTooLong); }

    std::string bytes_;                // the names, end to end
    std::vector<std::uint64_t> ends_;  // where each name ends in bytes_; the top bit marks it too long
};

}  // namespace kelmorite::cli
