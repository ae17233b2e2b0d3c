// The compact list of sources.
#include "cli/source_list.h"

namespace kelmorite::cli {

void SourceList::add(std::string_view name, bool tooLong)
{
    const std::size_t start = bytes_.size();
    bytes_.append(name);
    try {
        ends_.push_back(std::uint64_t(bytes_.size()) | (tooLong ? kTooLong : 0));
    } catch (...) {
        bytes_.resize(start);  // the list as it was
        throw;
    }
}

void SourceList::shrinkToFit()
{
    bytes_.shrink_to_fit();
    ends_.shrink_to_fit();
}

}  // namespace kelmorite::cli
