// A directory listed once, its names kept as hashes.
#include "platform/system/directory_entries.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kelmorite {
namespace {

// File systems whose listing gives a regular file's inode number as stat
// does (others, an overlay for one, may give another number).
bool listsTrueInodes(int fd)
{
    constexpr long kExt = 0xEF53, kXfs = 0x58465342, kBtrfs = 0x9123683E, kTmpfs = 0x01021994;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    const long type = long(info.f_type);
    return type == kExt || type == kXfs || type == kBtrfs || type == kTmpfs;
}

// Advice for a large table only: advice splits the memory's mapping where
// it starts and ends, and a small table gains nothing from huge pages.
void adviseHugePages(void* start, std::size_t bytes)
{
    if (bytes < (std::size_t(8) << 20)) return;
    // madvise wants the start of a page.
    const std::size_t into = std::uintptr_t(start) % 4096;
    ::madvise(static_cast<char*>(start) - into, bytes + into, MADV_HUGEPAGE);
}

// Never 0, which marks a free place.
std::uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name) | 1; }

}  // namespace

DirectoryEntries::DirectoryEntries(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    const bool trueInodes = ::fstat(fd, &info) == 0 && listsTrueInodes(fd);
    device_ = std::uint64_t(info.st_dev);
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<Entry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const bool regular = trueInodes && entry->d_type == DT_REG;
        entries.push_back({hashOf(entry->d_name), regular ? std::uint64_t(entry->d_ino) : 0});
    }
    // A listing cut short by an error tells nothing.
    listed_ = errno == 0;
    ::closedir(listing);
    if (!listed_) return;
    // A table of twice as many places as names, found by open addressing:
    // a look costs one place or a few, wherever the name lies.
    // The table is asked for in huge pages where the system gives them: a
    // look anywhere in tens of megabytes then costs no walk of page tables.
    const std::size_t places = std::bit_ceil(std::max<std::size_t>(2 * entries.size(), 16));
    slots_.reserve(places);
    adviseHugePages(slots_.data(), places * sizeof(Entry));
    slots_.resize(places);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + kLookAhead < entries.size())
            __builtin_prefetch(&slots_[entries[i + kLookAhead].hash & (places - 1)], 1);
        const Entry& entry = entries[i];
        Entry& slot = slots_[placeOf(entry.hash)];
        // Two names of one hash: the look at the file decides.
        slot = slot.hash == 0 ? entry : Entry{entry.hash, 0};
    }
}

std::size_t DirectoryEntries::placeOf(std::uint64_t hash) const
{
    std::size_t at = hash & (slots_.size() - 1);
    while (slots_[at].hash != 0 && slots_[at].hash != hash) at = (at + 1) & (slots_.size() - 1);
    return at;
}

void DirectoryEntries::expect(std::string_view name) const
{
    if (listed_) __builtin_prefetch(&slots_[hashOf(name) & (slots_.size() - 1)]);
}

DirectoryEntries::Look DirectoryEntries::look(std::string_view name) const
{
    Look look;
    if (!listed_) return look;
    const Entry& slot = slots_[placeOf(hashOf(name))];
    // (A name not in the directory whose hash one there has, one chance in
    // 2^63 for each pair, is taken for that one.)
    if (slot.hash == 0)
        look.absent = true;
    else if (slot.inode != 0)
        look.regular = FileIdentity{device_, slot.inode};
    return look;
}

}  // namespace kelmorite
