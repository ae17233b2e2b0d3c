// The generated pictures the benchmarks measure, written once into a folder.
#pragma once

#include <string>
#include <vector>

namespace kelmorite::bench {

struct BenchFile {
    std::string name;  // as the benchmarks report it, e.g. "rgb24_8000"
    std::string path;
    int width = 0;
    int height = 0;
};

// Writes (when not already there) and lists the benchmark pictures, the
// generated pictures of tests/support/noisy_bmp.h, in benchFolder().
std::vector<BenchFile> benchFiles();
BenchFile benchFile(const std::string& name);

// Where the benchmarks keep the files they make: $KELMORITE_BENCH_DIR, or
// /tmp/kelmorite-bench.
std::string benchFolder();

}  // namespace kelmorite::bench
