// A click on a source picture: load it, draw the 205 x 205 source preview and
// compose one tile. The sampled reader against the full decode and against
// Qt's QImage load with its fast (nearest-neighbour) scaling.
//
//   build/bench/preview_bench              the timings
//   build/bench/preview_bench --memory     the peak memory of each, per file
#include "bench/bench_files.h"
#include "bench/peak_memory.h"
#include "bench/source_clicks.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/sampled_picture.h"
#include "platform/picture/stretch_draw.h"
#include "tile/compose_tile.h"
#include "tile/tile_grids.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using namespace kelmorite;

const char* kFiles[] = {"rgb24_1000", "rgb24_4000", "rgb24_8000", "rle8_4000"};

const std::pair<const char*, std::function<std::size_t(const std::string&)>> kPaths[] = {
    {"sampled", bench::clickSampled}, {"full", bench::clickFull}, {"qt", bench::clickQt}};

}  // namespace

int main(int argc, char** argv)
{
    QImageReader::setAllocationLimit(0);
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
        std::printf("%-12s %12s %12s %12s\n", "file", "sampled MB", "full MB", "qt MB");
        for (const char* name : kFiles) {
            const auto file = bench::benchFile(name);
            std::printf("%-12s", name);
            for (const auto& path : kPaths) {
                const auto& run = path.second;
                std::printf(" %12.1f",
                            double(bench::peakGrowthKiB([&] { benchmark::DoNotOptimize(run(file.path)); })) / 1024.0);
            }
            std::printf("\n");
        }
        return 0;
    }
    for (const char* name : kFiles) {
        const auto file = bench::benchFile(name);
        for (const auto& [path, run] : kPaths)
            benchmark::RegisterBenchmark((std::string("click/") + name + "/" + path).c_str(),
                                         [path = file.path, run = run](benchmark::State& state) {
                                             for (auto _ : state) benchmark::DoNotOptimize(run(path));
                                         })
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
