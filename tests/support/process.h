// Running a program as a process, its output captured.
#pragma once

#include <string>
#include <vector>

namespace kelmorite::test {

struct ProcessRun {
    int status = -1;  // the exit status; -1 when ended by a signal
    std::string out, err;
};

// Runs argv[0] with the arguments in the directory given, standard input
// from /dev/null, with the environment variables named in unset removed.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                      const std::vector<std::string>& unset = {});

}  // namespace kelmorite::test
