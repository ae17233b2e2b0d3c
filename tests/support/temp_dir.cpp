// Temporary directories and file helpers for the tests.
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kelmorite::test {

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "kelmorite-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place (std::string::data() is writable) and creates the
    // directory with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Every error is collected in ignored, so the destructor never throws.
    std::error_code ignored;
    // Make everything writable again so that it can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // Tests may remove permissions, and a directory without write or search permission stops
        // remove_all. Each directory gets owner rwx back before the increment that descends into
        // it. Symlinks are skipped because fs::permissions would change their targets.
        if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The iteration covers only entries below path_, so the top directory is handled separately.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

// Plain concatenation: name is not checked and may contain slashes.
std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Fails both when the file cannot be opened and when the write falls short.
    if (!out) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, const std::string& text)
{
    writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& path)
{
    const auto bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Sorted so the order does not depend on the file system. directory_iterator without an error_code
// throws std::filesystem_error for a missing directory.
std::vector<std::string> listNames(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the setuid, setgid and sticky bits with the permissions: 0644 gives 420. stat follows
// symlinks, and -1 means stat failed.
int permissions(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

// KELMORITE_TEST_DATA has to be defined as a string when this file is compiled.
std::string bmpsuiteDir(const std::string& folder) { return std::string(KELMORITE_TEST_DATA) + "/bmpsuite/" + folder; }

std::vector<std::string> bmpsuiteFiles(const std::string& folder) { return listNames(bmpsuiteDir(folder)); }

}  // namespace kelmorite::test
