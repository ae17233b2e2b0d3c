// Writing the benchmark pictures into a folder.
#include "bench/bench_files.h"

#include "tests/support/noisy_bmp.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kelmorite::bench {

std::string benchFolder()
{
    const char* configured = std::getenv("KELMORITE_BENCH_DIR");
    // An unset and an empty variable both fall back to the fixed folder.
    return configured != nullptr && *configured != '\0' ? configured : "/tmp/kelmorite-bench";
}

BenchFile benchFile(const std::string& name)
{
    // The same side serves as width and height.
    const int side = test::noisyBmpSide(name);
    BenchFile file{name, benchFolder() + "/" + name + ".bmp", side, side};
    // A file already there is reused as it is, without comparing its bytes.
    if (!std::filesystem::exists(file.path)) {
        std::filesystem::create_directories(benchFolder());
        const auto bytes = test::makeNoisyBmp(name);
        // Written under a ".part" name and renamed only when complete, so a write cut short never
        // leaves a file at the final path that the check above would accept.
        const std::string temporary = file.path + ".part";
        std::ofstream(temporary, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::filesystem::rename(temporary, file.path);
    }
    return file;
}

std::vector<BenchFile> benchFiles()
{
    std::vector<BenchFile> files;
    // The list follows the order of the generator's names.
    for (const auto& name : test::noisyBmpNames()) files.push_back(benchFile(name));
    return files;
}

}  // namespace kelmorite::bench
