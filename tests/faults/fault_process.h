// Running a program of the fault tests: extra environment variables (the
// fault library's), its output into files, and a time limit.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kelmorite::faults {

// The programs a run uses: the batch tool, the settings writer and the
// fault library.
struct Programs {
    std::string tool;
    std::string settingsWriter;
    std::string shim;
};

struct Launch {
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> environment;  // set on top of the driver's own
    std::string workingDirectory;
    std::string outPath, errPath;  // standard output and error go there; input is /dev/null
    std::chrono::seconds limit{300};
};

struct Ending {
    int status = -1;    // the exit status, -1 when the program did not exit
    int signal = 0;     // the signal that ended it
    bool hung = false;  // killed at the time limit
};

Ending runProgram(const Launch& launch);

// "exit status 3", "ended by signal 6 (Aborted)", "still running after 300 s"
std::string describe(const Ending& ending, const Launch& launch);

// What the fault library needs to fail calls under prefix by the seed and
// chances given, logging into log; with reports, standard output lines
// "X -> PATH" are checked for durability; without unnamedFiles, O_TMPFILE is
// refused as file systems without it do. The sanitizers' own options are
// kept, with the check of the library order turned off (the fault library
// loads before the sanitizer's runtime).
std::vector<std::pair<std::string, std::string>> faultEnvironment(const Programs& programs, const std::string& prefix,
                                                                  std::uint64_t seed, const std::string& permille,
                                                                  const std::string& log, bool reports,
                                                                  bool unnamedFiles);

}  // namespace kelmorite::faults
