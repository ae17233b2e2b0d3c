// Planning a batch run: the pictures, their tile names, and the refusals
// made before any work.
#include "cli/run_plan.h"

#include "cli/tile_skip.h"
#include "platform/system/directories.h"
#include "platform/system/directory_entries.h"
#include "platform/system/file_finder.h"
#include "platform/system/paths.h"
#include "tile/tile_errors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace kelmorite::cli {
namespace {

// Whether the path is as lexically_normal gives it: no empty, "." or ".."
// part. Most are, and the check costs far less than normalising.
bool isNormal(std::string_view path)
{
    for (std::size_t at = path.starts_with('/') ? 1 : 0;;) {
        const std::size_t end = path.find('/', at);
        const std::string_view part = path.substr(at, end == std::string_view::npos ? end : end - at);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        at = end + 1;
    }
}

// What two tile names are compared by: the same path written two ways gives
// one key.
std::string keyOf(std::string tile)
{
    if (isNormal(tile)) return tile;
    return std::filesystem::path(tile).lexically_normal().string();
}

// The pictures of the sources, a DIR standing for its listed pictures, with
// the identity of each looked at while finding the DIRs (none for a listed
// picture, nor for one not found).
struct Pictures {
    SourceList names;
    std::vector<FileIdentity> identities;
};

// A name as its directory and its last part; a name that ends in "/" has
// no last part to list.
struct NameParts {
    std::string_view directory;
    std::string_view last;  // empty: the name is looked at as a whole
};

NameParts partsOf(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) return {".", name};
    if (slash == name.size() - 1) return {name, {}};
    return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

// Looks at the sources one after the other. Where many follow one another
// in one directory, as a find list gives them, the directory is listed once
// (DirectoryEntries), which answers for a picture that is a plain file or
// is not there at all without a look of its own; other names are looked at
// from their directory (FileFinder).
class SourceLooks {
public:
    explicit SourceLooks(const SourceList& sources) : sources_(sources) {}

    std::optional<FoundFile> find(std::size_t i)
    {
        const NameParts parts = partsOf(sources_[i]);
        if (i == 0 || parts.directory != directory_) choose(i, parts.directory);
        if (const std::size_t next = i + DirectoryEntries::kLookAhead;
            listing_ && next < sources_.size() && !sources_.tooLong(next)) {
            const NameParts ahead = partsOf(sources_[next]);
            if (ahead.directory == directory_) listing_->expect(ahead.last);
        }
        if (listing_ && !parts.last.empty()) {
            const auto listed = listing_->look(parts.last);
            if (listed.absent) return std::nullopt;
            if (listed.regular) return FoundFile{*listed.regular, false};
        }
        return finder_.find(sources_[i]);
    }

private:
    // Names of one directory in a row from which listing it pays, and how
    // large (in its own size's bytes) the directory may be for each name:
    // a listing reads every entry, a look only the one.
    static constexpr std::size_t kManyInARow = 64, kBytesPerName = 1024;

    // Whether source j is in the directory.
    bool within(std::size_t j, std::string_view directory) const
    {
        return j < sources_.size() && !sources_.tooLong(j) && partsOf(sources_[j]).directory == directory;
    }

    // Lists the directory of source i when enough of the names from i on
    // stand in it, and it holds not too many others.
    void choose(std::size_t i, std::string_view directory)
    {
        directory_ = directory;
        listing_.reset();
        std::size_t row = 1;
        while (row < kManyInARow && within(i + row, directory)) ++row;
        if (row < kManyInARow) return;
        while (within(i + row, directory)) ++row;
        struct stat info {};
        if (::stat(directory_.c_str(), &info) != 0 || std::size_t(info.st_size) > row * kBytesPerName) return;
        listing_.emplace(directory_);
    }

    const SourceList& sources_;
    std::string directory_;
    std::optional<DirectoryEntries> listing_;
    FileFinder finder_;
};

Pictures expandSources(SourceList sources)
{
    Pictures found;
    found.identities.resize(sources.size());
    std::vector<std::size_t> directories;
    SourceLooks looks(sources);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources.tooLong(i)) continue;
        if (const auto file = looks.find(i)) {
            found.identities[i] = file->identity;
            if (file->directory) directories.push_back(i);
        }
    }
    if (directories.empty()) {
        found.names = std::move(sources);
        return found;
    }
    // The list grows where a DIR stands.
    Pictures expanded;
    auto directory = directories.begin();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (directory == directories.end() || *directory != i) {
            expanded.names.add(sources[i], sources.tooLong(i));
            expanded.identities.push_back(found.identities[i]);
            continue;
        }
        ++directory;
        const std::string path(sources[i]);
        for (const std::string& name : listBitmapFiles(path)) {
            expanded.names.add(joinPath(path, name));
            expanded.identities.emplace_back();
        }
    }
    expanded.names.shrinkToFit();
    return expanded;
}

// Refuses every tile name given to an earlier picture of the run. The names
// are compared by a hash first, so that the plan holds no name of a tile;
// only pictures whose hashes meet compare their names.
void refuseSameTileNames(const Options& options, Plan& plan)
{
    struct Hashed {
        std::uint64_t hash;
        std::size_t picture;
        auto operator<=>(const Hashed&) const = default;
    };
    std::vector<Hashed> hashes;
    hashes.reserve(plan.pictures.size());
    for (std::size_t i = 0; i < plan.pictures.size(); ++i)
        if (!plan.pictures.tooLong(i))
            hashes.push_back({std::hash<std::string>{}(keyOf(tileOf(options, plan.pictures[i]))), i});
    std::sort(hashes.begin(), hashes.end());
    for (auto first = hashes.begin(); first != hashes.end();) {
        const auto last = std::find_if(first, hashes.end(), [&](const Hashed& h) { return h.hash != first->hash; });
        if (last - first > 1) {
            // The pictures of one hash in their order, by name: the first of
            // each name keeps it.
            std::vector<std::pair<std::string, std::size_t>> named;
            for (auto h = first; h != last; ++h)
                named.emplace_back(keyOf(tileOf(options, plan.pictures[h->picture])), h->picture);
            std::sort(named.begin(), named.end());
            for (std::size_t k = 1; k < named.size(); ++k)
                if (named[k].first == named[k - 1].first)
                    plan.refused.emplace(
                        named[k].second,
                        Failure::of(sameTileNameInRun(tileOf(options, plan.pictures[named[k].second]))));
        }
        first = last;
    }
}

// The identities of the pictures' tiles that are there already, found one
// after the other. Where every tile goes into one directory, its listing
// tells which tiles are there at all: into an empty or new directory, no
// tile needs a look, and on most file systems a tile that is a plain file
// needs none either.
class ExistingTiles {
public:
    ExistingTiles(const Options& options, const Plan& plan) : options_(options), plan_(plan)
    {
        if (!options.parents) listing_.emplace(options.targetDirectory);
    }

    // The identity of picture i's tile, when there is one to look at.
    std::optional<FileIdentity> of(std::size_t i)
    {
        if (plan_.pictures.tooLong(i) || plan_.refused.count(i) != 0) return std::nullopt;
        if (const std::size_t next = i + DirectoryEntries::kLookAhead;
            listing_ && next < plan_.pictures.size() && !plan_.pictures.tooLong(next))
            listing_->expect(partsOf(tileName(next)).last);
        const std::string& tile = tileName(i);
        const auto listed = listing_ ? listing_->look(partsOf(tile).last) : DirectoryEntries::Look{};
        if (listed.absent) return std::nullopt;
        if (listed.regular) return listed.regular;
        if (const auto found = finder_.find(tile)) return found->identity;
        return std::nullopt;
    }

private:
    // The tiles' names from the one whose place in the listing is fetched
    // to the one looked at.
    struct Named {
        std::size_t picture = SIZE_MAX;
        std::string tile;
    };

    const std::string& tileName(std::size_t i)
    {
        Named& named = named_[i % named_.size()];
        if (named.picture != i) named = {i, tileOf(options_, plan_.pictures[i])};
        return named.tile;
    }

    const Options& options_;
    const Plan& plan_;
    std::array<Named, 2 * DirectoryEntries::kLookAhead> named_;
    std::optional<DirectoryEntries> listing_;
    FileFinder finder_;
};

// Refuses every tile that is a picture of the run other than its own (the
// save refuses that one in its own words). Only tiles that exist can be; in
// a fresh run none does, and the pictures need no second look.
void refuseSourcesAsTargets(const Options& options, Plan& plan, std::vector<FileIdentity>& identities)
{
    ExistingTiles tiles(options, plan);
    std::size_t first = 0;
    while (first < plan.pictures.size() && !tiles.of(first)) ++first;
    if (first == plan.pictures.size()) return;
    FileFinder finder;
    for (std::size_t i = 0; i < plan.pictures.size(); ++i)
        if (identities[i] == FileIdentity{} && !plan.pictures.tooLong(i))
            if (const auto picture = finder.find(plan.pictures[i])) identities[i] = picture->identity;
    std::vector<FileIdentity> pictures = identities;
    std::erase(pictures, FileIdentity{});
    std::sort(pictures.begin(), pictures.end());
    for (std::size_t i = first; i < plan.pictures.size(); ++i) {
        const auto tile = tiles.of(i);
        if (tile && *tile != identities[i] && std::binary_search(pictures.begin(), pictures.end(), *tile))
            plan.refused.emplace(i, Failure::of(targetIsSourceOfRun(tileOf(options, plan.pictures[i]))));
    }
}

}  // namespace

std::string tileOf(const Options& options, std::string_view picture)
{
    const std::string path(picture);
    return BuildTileFileName(tileDirectoryOf(options, path), path, options.name, options.sizeChoice);
}

Plan planRun(Options& options)
{
    Pictures pictures = expandSources(std::move(options.sources));
    Plan plan;
    plan.pictures = std::move(pictures.names);
    for (std::size_t i = 0; i < plan.pictures.size(); ++i)
        if (plan.pictures.tooLong(i)) plan.refused.emplace(i, Failure::of(sourceNameTooLong()));
    refuseSameTileNames(options, plan);
    refuseSourcesAsTargets(options, plan, pictures.identities);
    return plan;
}

}  // namespace kelmorite::cli
