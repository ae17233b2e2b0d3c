// Child processes with their output in temporary files.
#include "tests/support/process.h"

#include "tests/support/temp_dir.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelmorite::test {

// The TempDir holding the captured output outlives the reads at the end, so the files are removed
// only after they have been read.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                      const std::vector<std::string>& unset)
{
    TempDir capture;
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard input comes from /dev/null, so a program that reads input sees end of file at
        // once.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The environment is changed only in the child; the test process keeps its own variables.
        for (const auto& name : unset) ::unsetenv(name.c_str());
        // A failed chdir exits with 127, the same status as a failed execv, so both show as status
        // 127.
        if (::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        // execv takes a null-terminated array of char*. The strings stay alive because argv
        // outlives the call. execv does not search PATH, so argv[0] must be a path.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The output files are read only after waitpid, so they hold everything the child wrote.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(outPath), readText(errPath)};
}

}  // namespace kelmorite::test
