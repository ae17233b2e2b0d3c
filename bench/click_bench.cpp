// A click on a picture against the picture's side, for the plots of
// docs/performance.md: the time and the peak memory growth of
//   - a click on a source: read, draw the 205 x 205 preview and the 68 x 68
//     tile on its canvas, by the sampled reader, the full decode, Qt (QImage
//     and its fast scaling) and ImageMagick (one convert process);
//   - a click on a target file: read it and show its top-left 139 x 139
//     pixels in the window's image view (what its paint event draws), by the
//     corner read and by the full decode.
// 24-bit pictures of 1,000 to 16,000 pixels a side, generated into
// $KELMORITE_BENCH_DIR (default /tmp/kelmorite-bench).
//
//   build/bench/click_bench [--sides 1000,2000] > click.json
//   bench/plot click.json                 # docs/click_time.png, docs/click_memory.png
#include "bench/bench_files.h"
#include "bench/source_clicks.h"
#include "platform/picture/reference_decode.h"
#include "platform/picture/sampled_picture.h"
#include "platform/picture/stretch_draw.h"
#include "platform/ui/image_view.h"
#include "tile/compose_tile.h"
#include "tile/tile_grids.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kelmorite;

void put32(unsigned char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}

// A 24-bit picture of side x side pixels, a gradient with noise, written row
// by row (a 16,000 side is 768 MB), once.
std::string pictureOfSide(int side)
{
    std::string path = bench::benchFolder() + "/clicks/rgb24_" + std::to_string(side) + ".bmp";
    const std::uint64_t stride = (std::uint64_t(side) * 3 + 3) / 4 * 4;
    const std::uint64_t size = 54 + stride * std::uint64_t(side);
    std::error_code ignored;
    if (std::filesystem::file_size(path, ignored) == size) return path;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    unsigned char header[54] = {'B', 'M'};
    put32(header + 2, std::uint32_t(size));
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, std::uint32_t(side));
    put32(header + 22, std::uint32_t(side));
    header[26] = 1;
    header[28] = 24;
    put32(header + 34, std::uint32_t(stride * std::uint64_t(side)));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::mt19937 random{std::uint32_t(side)};
    std::vector<unsigned char> row(stride, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const auto noise = random();
            row[3 * std::size_t(x)] = std::uint8_t(std::uint64_t(x * 255 / side) + (noise & 15));
            row[3 * std::size_t(x) + 1] = std::uint8_t(std::uint64_t(y * 255 / side) + (noise >> 4 & 15));
            row[3 * std::size_t(x) + 2] = std::uint8_t(std::uint64_t((x + y) * 127 / side) + (noise >> 8 & 15));
        }
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    return path;
}

// The window's click on a source: the preview and one tile.
// The window's target view: a 139 x 139 image view showing the picture at
// its own size.
std::size_t show(Bitmap picture)
{
    static ui::ImageView view(ui::ImageView::Scaling::Unscaled);
    view.resize(139, 139);
    view.setPicture(std::move(picture));
    const std::size_t shown = std::size_t(view.shownImage().pixel(10, 10));
    view.clear();
    return shown;
}

std::size_t targetCorner(const std::string& path) { return show(loadPictureCorner(path, 139, 139).pixels); }
std::size_t targetFull(const std::string& path) { return show(referenceDecodeFile(path)); }

// The same click by one ImageMagick process, which writes both pictures;
// its time and peak memory as the process's own.
struct ProcessCost {
    double ms = -1;
    double peakMb = -1;
};

// Debian's ImageMagick policy refuses pictures over 128 megapixels and keeps
// larger ones in a disk cache; lifted, so that ImageMagick reads every side
// in memory as the other readers do.
void liftImageMagickLimits()
{
    const std::string dir = bench::benchFolder() + "/im-policy";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/policy.xml") << "<policymap>\n"
                                          "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                                          "  <policy domain=\"resource\" name=\"map\" value=\"16GiB\"/>\n"
                                          "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                                          "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                                          "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
                                          "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                                          "</policymap>\n";
    ::setenv("MAGICK_CONFIGURE_PATH", dir.c_str(), 1);
}

ProcessCost imageMagick(const std::string& path)
{
    const std::string out = bench::benchFolder() + "/clicks/im";
    std::filesystem::create_directories(out);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        const std::string preview = out + "/preview.bmp", tile = "BMP3:" + out + "/tile.bmp";
        ::execlp("convert-im6.q16", "convert-im6.q16", path.c_str(), "(", "+clone", "-sample", "205x205!", "-write",
                 preview.c_str(), "+delete", ")", "-sample", "68x68!", "-background", "magenta", "-extent", "139x139",
                 tile.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};  // refused (ImageMagick's resource policy)
    return {ms, double(usage.ru_maxrss) / 1024.0};
}

// The peak memory growth of one read, in KiB, measured in a fresh process
// of this program so that no earlier run's heap is reused.
long peakInFreshProcess(const std::string& reader, const std::string& path)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' --peak-of '" + reader + "' '" + path + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    long kib = -1;
    if (std::fscanf(pipe, "%ld", &kib) != 1) kib = -1;
    ::pclose(pipe);
    return kib;
}

// The median time of a few runs, in milliseconds.
double medianMs(const std::function<std::size_t()>& run, int runs)
{
    std::vector<double> times;
    volatile std::size_t sink = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sink = sink + run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void record(bool& first, const char* click, const char* reader, int side, double ms, double peakMb)
{
    std::printf("%s\n  {\"click\": \"%s\", \"reader\": \"%s\", \"side\": %d, \"ms\": %.3f, \"peak_mb\": %.1f}",
                first ? "" : ",", click, reader, side, ms, peakMb);
    first = false;
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QImageReader::setAllocationLimit(0);
    std::vector<int> sides{1000, 2000, 4000, 8000, 16000};
    if (argc > 2 && std::strcmp(argv[1], "--sides") == 0) {
        sides.clear();
        std::stringstream list(argv[2]);
        for (std::string side; std::getline(list, side, ',');) sides.push_back(std::stoi(side));
    }
    struct Reader {
        const char* click;
        const char* name;
        std::size_t (*run)(const std::string&);
    };
    const Reader readers[] = {{"source", "sampled", bench::clickSampled},
                              {"source", "full", bench::clickFull},
                              {"source", "qt", bench::clickQt},
                              {"target", "corner", targetCorner},
                              {"target", "full", targetFull}};
    // Asked by the run below: one read in a fresh process, its peak growth.
    if (argc == 4 && std::strcmp(argv[1], "--peak-of") == 0) {
        for (const Reader& r : readers) {
            if (std::string(r.click) + "/" + r.name != argv[2]) continue;
            rusage before{}, after{};
            ::getrusage(RUSAGE_SELF, &before);
            volatile std::size_t sink = r.run(argv[3]);
            (void)sink;
            ::getrusage(RUSAGE_SELF, &after);
            std::printf("%ld\n", after.ru_maxrss - before.ru_maxrss);
            return 0;
        }
        return 2;
    }
    liftImageMagickLimits();
    std::printf("[");
    bool first = true;
    for (const int side : sides) {
        const std::string path = pictureOfSide(side);
        const int runs = side >= 8000 ? 3 : 7;
        for (const Reader& r : readers) {
            const double ms = medianMs([&] { return r.run(path); }, runs);
            const long kib = peakInFreshProcess(std::string(r.click) + "/" + r.name, path);
            record(first, r.click, r.name, side, ms, double(kib) / 1024.0);
        }
        std::vector<ProcessCost> im(3);
        for (auto& cost : im) cost = imageMagick(path);
        std::sort(im.begin(), im.end(), [](const ProcessCost& a, const ProcessCost& b) { return a.ms < b.ms; });
        if (im[1].ms >= 0) record(first, "source", "imagemagick", side, im[1].ms, im[1].peakMb);
    }
    std::printf("\n]\n");
    return 0;
}
