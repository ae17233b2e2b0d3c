// kelmorite-tile: tiles for many pictures in one command.
#include "cli/batch.h"
#include "cli/failure.h"
#include "cli/options.h"
#include "platform/system/errors.h"
#include "platform/system/interruption.h"
#include "platform/system/standard_streams.h"

#include <cerrno>
#include <csignal>
#include <iostream>
#include <thread>
#include <utility>

#include <malloc.h>
#include <unistd.h>

namespace {

// Writes the text to standard output: 0, or 1 with one line on standard
// error when it could not be written (a full disk, a closed output).
int writeAll(const char* text)
{
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout) return 0;
    const int error = errno;
    std::cerr << "kelmorite-tile: write error";
    if (error != 0) std::cerr << ": " << kelmorite::systemReason(error);
    std::cerr << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Started with a standard descriptor closed, the first file opened would
    // get its number, and the report or an error line would go into a tile.
    if (!kelmorite::holdStandardDescriptors()) return 1;
    using namespace kelmorite::cli;
    // Made while there is memory: the text of a failed allocation.
    prepareFailureTexts();
    // Past a file size limit, writes fail with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every picture allocates and frees buffers of the same sizes (its read,
    // its tile and the tile's bytes). Kept in the heap instead of going back
    // to the system after each picture, they are not faulted in anew for the
    // next; the heap stays as large as the run's largest moment.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Interrupted, or its output pipe closed, the run ends leaving no
    // temporary file and no half-written tile.
    kelmorite::installInterruptionCleanup();
    try {
        Options options = parseOptions({argv + 1, argv + argc}, std::thread::hardware_concurrency());
        if (options.help) return writeAll(kUsage);
        if (options.version) return writeAll(kVersion);
        // A counting line only for a person watching: never into a pipe or a file.
        return runBatch(std::move(options), std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    } catch (const UsageError& e) {
        std::cerr << "kelmorite-tile: " << e.what() << "\nTry 'kelmorite-tile --help' for more information.\n";
        return 2;
    } catch (...) {
        // Memory ran out outside a picture's job (a long list, the plan): one
        // line, never an abort. No thread runs here: runBatch lets nothing
        // escape once its jobs have started.
        writeFailure(std::cerr, Failure::current());
        return 1;
    }
}
