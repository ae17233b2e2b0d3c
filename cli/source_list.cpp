// The compact list of sources.
#include "cli/source_list.h"

#include <algorithm>
#include <stdexcept>

namespace kelmorite::cli {

void SourceList::add(std::string_view name, bool tooLong)
{
    if (name.size() > kLongest) throw std::length_error("a source name longer than a list keeps");
    if (kBlock - used_ < name.size()) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        used_ = 0;
    }
    std::copy(name.begin(), name.end(), blocks_.back().get() + used_);
    const std::uint64_t place = std::uint64_t(blocks_.size() - 1) * kBlock + used_;
    // Should this fail, the block added is only room not yet used.
    names_.push_back(place << kPlaceShift | (tooLong ? kTooLong : 0) | name.size());
    used_ += name.size();
}

}  // namespace kelmorite::cli
