// A settings write to a 15 MB Kelmor.ini: read, change one value, write
// safely; against writeFileSafely of the same bytes and a plain copy of them,
// and the change alone in memory against copying the text, in the same run.
//
//   build/bench/settings_bench                the timings, then the ratios
//   build/bench/settings_bench --memory       the peak memory of each, per file
//
// Two files, made in $KELMORITE_BENCH_DIR/settings (default
// /tmp/kelmorite-bench): "line_feeds", 15 MiB of empty lines with the [Setup]
// section at the end, and "keys", a [Setup] section of 15 MiB of key lines.
// The value written is the section's last key, so that every line is passed.
#include "bench/bench_files.h"
#include "bench/peak_memory.h"
#include "platform/system/ini_file.h"
#include "platform/system/ini_text.h"
#include "platform/system/safe_write.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

using namespace kelmorite;

constexpr std::size_t kFileSize = std::size_t(15) << 20;

struct SettingsFile {
    const char* name;
    std::string (*make)();
};

std::string lineFeeds() { return std::string(kFileSize, '\n') + "[Setup]\r\nKey=0\r\n"; }

std::string keys()
{
    std::string text = "[Setup]\r\n";
    text.reserve(kFileSize + 64);
    char line[64];
    for (int i = 0; text.size() < kFileSize; ++i) {
        std::snprintf(line, sizeof line, "Key%07d=some value\r\n", i);
        text += line;
    }
    return text + "Key=0\r\n";
}

const SettingsFile kFiles[] = {{"line_feeds", lineFeeds}, {"keys", keys}};

std::string folder()
{
    std::string dir = bench::benchFolder() + "/settings";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The file's content made anew, so that every run starts from the same text.
std::string prepared(const SettingsFile& file)
{
    std::string path = folder() + "/" + file.name + ".ini";
    const std::string text = file.make();
    if (!writeFileSafely(path, bytesOf(text)).done()) throw std::runtime_error("cannot write " + path);
    return path;
}

// The settings write: read the file, change the value, write it safely.
void ours(const std::string& path, int i) { IniFile(path).writeString("Setup", "Key", i % 2 != 0 ? "1" : "0"); }

// writeFileSafely of the same bytes: the write alone, without the read and the change.
void safeWrite(const std::string& path, const std::string& text)
{
    if (!writeFileSafely(path, bytesOf(text)).done()) throw std::runtime_error("cannot write " + path);
}

// A plain copy of the bytes: read the file whole, write it to another file and flush it.
void copy(const std::string& path)
{
    const std::string text = readAll(path);
    const std::string target = path + ".copy";
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!written) throw std::runtime_error("cannot copy to " + target);
}

void registerTimings()
{
    for (const SettingsFile& file : kFiles) {
        const std::string name = std::string("settings/") + file.name + "/";
        const auto add = [&](const std::string& peer, const std::function<void(benchmark::State&)>& run) {
            benchmark::RegisterBenchmark((name + peer).c_str(), [run](benchmark::State& state) { run(state); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        };
        add("ours", [file](benchmark::State& state) {
            const std::string path = prepared(file);
            int i = 0;
            for (auto _ : state) ours(path, ++i);
        });
        add("safe_write", [file](benchmark::State& state) {
            const std::string path = prepared(file);
            const std::string text = readAll(path);
            for (auto _ : state) safeWrite(path, text);
        });
        add("copy", [file](benchmark::State& state) {
            const std::string path = prepared(file);
            for (auto _ : state) copy(path);
        });
        add("edit", [file](benchmark::State& state) {
            const std::string text = file.make();
            for (auto _ : state) benchmark::DoNotOptimize(withIniValue(text, "Setup", "Key", "1"));
        });
        add("text_copy", [file](benchmark::State& state) {
            const std::string text = file.make();
            for (auto _ : state) benchmark::DoNotOptimize(std::string(text));
        });
    }
}

// The console's report, then each file's ratios of ours to its peers.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-12s %18s %18s %18s\n", "file", "ours / safe_write", "ours / copy", "edit / text_copy");
        for (const SettingsFile& file : kFiles) {
            const std::string name = std::string("settings/") + file.name + "/";
            const auto ratio = [&](const char* a, const char* b) {
                const auto x = times_.find(name + a), y = times_.find(name + b);
                return x == times_.end() || y == times_.end() || y->second == 0 ? 0.0 : x->second / y->second;
            };
            std::printf("%-12s %18.2f %18.2f %18.2f\n", file.name, ratio("ours", "safe_write"), ratio("ours", "copy"),
                        ratio("edit", "text_copy"));
        }
    }

private:
    std::map<std::string, double> times_;
};

void printMemory()
{
    std::printf("%-12s %10s %10s %10s %10s %10s\n", "file", "file MB", "ours MB", "safe_w MB", "copy MB", "edit MB");
    for (const SettingsFile& file : kFiles) {
        const std::string path = prepared(file);
        const double mb = 1024.0 * 1024.0;
        std::printf("%-12s %10.1f", file.name, double(std::filesystem::file_size(path)) / mb);
        // Made before the child starts: the peers' growth is their own work.
        const std::string text = file.make();
        const std::function<void()> runs[] = {
            [&] { ours(path, 1); },
            [&] { safeWrite(path, text); },
            [&] { copy(path); },
            [&] { benchmark::DoNotOptimize(withIniValue(text, "Setup", "Key", "0")); },
        };
        for (const auto& run : runs) std::printf(" %10.1f", double(bench::peakGrowthKiB(run)) / 1024.0);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
            // Every large block its own mapping, given back when freed:
            // otherwise a child reuses heap pages it shares with its parent,
            // and writing them does not raise its resident size.
            mallopt(M_MMAP_THRESHOLD, 1 << 20);
            printMemory();
            return 0;
        }
        registerTimings();
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "settings_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
