// Directories of many tiles, in the window as a user meets them: a file list
// read anew, a session of saves into the directory (each a click on "Save
// Resized Bitmap", the target list re-read as the window does), and the
// window's start-up with both stored directories there; each against
// `ls -U DIR | sort -f` on the same directory in the same run. 1,000 to
// 100,000 files, made in $KELMORITE_BENCH_DIR (default /tmp/kelmorite-bench).
//
//   build/bench/list_bench [--counts 1000,100000] [--saves 1000] > list.json
//   bench/plot list list.json             # docs/list_time.png
//
// Rows: "ls", "list" and "startup" are medians of repeated runs; "save" is
// the median of the session's first 10 saves, "save_last" of its last 10,
// "save_max" its slowest. Every save writes a new file, so the directory grows
// by the session's saves, as a user's does. "write" and "write_max" are the
// same number of tile files written without the window (median, slowest):
// the disk's share of a save.
#include "app/frm_Kelmor.h"
#include "app/window_dialogs.h"
#include "bench/bench_files.h"
#include "platform/picture/bitmap.h"
#include "platform/picture/bmp_writer.h"
#include "platform/ui/button.h"
#include "platform/ui/file_list_box.h"
#include "tile/tile.h"
#include "tile/tile_save.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace kelmorite;

// count empty tiles named like a session's, made once.
std::string directoryOf(int count)
{
    std::string dir = bench::benchFolder() + "/lists/" + std::to_string(count);
    const std::string done = dir + "/.complete";
    if (std::filesystem::exists(done)) return dir;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/Picture %06d_%dx%d.Bmp", (i * 7919) % count, 1 + i % 2, 1 + i / 2 % 2);
        const int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
    ::close(::open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return dir;
}

// The source pictures of a session: count small pictures, made once.
std::string sourcesOf(int count)
{
    std::string dir = bench::benchFolder() + "/lists/sources-" + std::to_string(count);
    const std::string done = dir + "/.complete";
    if (std::filesystem::exists(done)) return dir;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Bitmap picture(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture.setPixel(x, y, rgb(std::uint8_t(x * 16), std::uint8_t(y * 16), 128));
    const auto bytes = encodeBmp32(picture);
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/Saved %04d.bmp", i);
        std::ofstream(dir + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ::close(::open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return dir;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double medianMs(const std::function<void()>& run, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(msSince(start));
    }
    return median(times);
}

bool first = true;
void record(const char* what, int files, double ms)
{
    std::printf("%s\n  {\"case\": \"%s\", \"files\": %d, \"ms\": %.2f}", first ? "" : ",", what, files, ms);
    first = false;
    std::fflush(stdout);
}

struct QuietDialogs : app::WindowDialogs {
    std::vector<std::string> errors;
    void showError(const std::string& message) override { errors.push_back(message); }
    DialogButton show(const DialogDescription& dialog) override { return dialog.cancelButton; }
};

void writeSettings(const std::string& path, const std::string& from, const std::string& to)
{
    std::ofstream(path, std::ios::binary)
        << "[Setup]\r\nDirectory_From=" << from << "\r\nDirectory_To=" << to << "\r\n";
}

// A session of saves: each source picture chosen, then "Save Resized Bitmap"
// clicked and timed until the window has handled it.
std::vector<double> saveSession(const std::string& target, int saves)
{
    const std::string sources = sourcesOf(saves);
    const std::string settings = bench::benchFolder() + "/lists/Kelmor-saves.ini";
    writeSettings(settings, sources, target);
    QuietDialogs dialogs;
    std::vector<double> times;
    {
        TfrmKelmor window({settings, &dialogs});
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        ui::FileListBox& list = *window.TeFileListBoxFrom;
        for (int i = 0; i < saves; ++i) {
            list.selectionModel()->setCurrentIndex(list.model()->index(i, 0), QItemSelectionModel::ClearAndSelect);
            QCoreApplication::processEvents();
            const auto start = std::chrono::steady_clock::now();
            QTest::mouseClick(window.TeButtonSave, Qt::LeftButton);
            QCoreApplication::processEvents();
            times.push_back(msSince(start));
        }
    }
    if (!dialogs.errors.empty()) {
        std::fprintf(stderr, "list_bench: %s\n", dialogs.errors.front().c_str());
        std::exit(1);
    }
    char name[64];
    for (int i = 0; i < saves; ++i) {
        std::snprintf(name, sizeof name, "/Saved %04d_1x1.Bmp", i);
        if (::unlink((target + name).c_str()) != 0) {
            std::fprintf(stderr, "list_bench: the session did not save %s\n", name + 1);
            std::exit(1);
        }
    }
    return times;
}

// The file writes of a session alone, without the window: the part of a
// save that is the disk's (each tile is flushed before it is in place).
std::vector<double> writeSession(const std::string& target, int saves)
{
    const Tile tile{Bitmap(139, 139), "", 0};
    std::vector<double> times;
    char name[64];
    for (int i = 0; i < saves; ++i) {
        std::snprintf(name, sizeof name, "/Written %04d_1x1.Bmp", i);
        const auto start = std::chrono::steady_clock::now();
        saveTile(tile, target + name);
        times.push_back(msSince(start));
    }
    for (int i = 0; i < saves; ++i) {
        std::snprintf(name, sizeof name, "/Written %04d_1x1.Bmp", i);
        ::unlink((target + name).c_str());
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<int> counts{1000, 3000, 10000, 30000, 100000};
    int saves = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--counts") == 0) {
            counts.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string count; std::getline(list, count, ',');) counts.push_back(std::stoi(count));
        } else if (std::strcmp(argv[i], "--saves") == 0) {
            saves = std::max(20, std::stoi(argv[i + 1]));
        }
    }
    std::printf("[");
    for (const int count : counts) {
        const std::string dir = directoryOf(count);
        const int runs = count >= 30000 ? 5 : 9;

        record("ls", count,
               medianMs(
                   [&] {
                       const std::string command = "ls -U '" + dir + "' | sort -f >/dev/null";
                       if (std::system(command.c_str()) != 0) std::abort();
                   },
                   runs));

        ui::FileListBox list;
        list.resize(185, 233);
        list.show();
        record("list", count,
               medianMs(
                   [&] {
                       list.setDirectory(dir);
                       QCoreApplication::processEvents();
                   },
                   runs));

        const std::vector<double> times = saveSession(dir, saves);
        record("save", count, median({times.begin(), times.begin() + 10}));
        record("save_last", count, median({times.end() - 10, times.end()}));
        record("save_max", count, *std::max_element(times.begin(), times.end()));
        const std::vector<double> writes = writeSession(dir, saves);
        record("write", count, median(writes));
        record("write_max", count, *std::max_element(writes.begin(), writes.end()));

        // Start-up: the window with both lists in the directory, until its
        // first paint has been done.
        const std::string settings = bench::benchFolder() + "/lists/Kelmor.ini";
        writeSettings(settings, dir, dir);
        QuietDialogs dialogs;
        record("startup", count,
               medianMs(
                   [&] {
                       TfrmKelmor window({settings, &dialogs});
                       window.show();
                       (void)QTest::qWaitForWindowExposed(&window);
                       window.repaint();
                   },
                   3));
    }
    std::printf("\n]\n");
    return 0;
}
