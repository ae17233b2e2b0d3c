// Child processes of the fault tests, with a time limit.
#include "tests/faults/fault_process.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelmorite::faults {

Ending runProgram(const Launch& launch)
{
    // Everything the child needs is made before the fork: after it, the
    // child only opens, duplicates and executes.
    std::vector<std::string> environment;
    // The parent's variables are copied except those the launch sets; an entry without '=' counts
    // its whole text as the name.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : launch.environment) replaced = replaced || key == name;
        if (!replaced) environment.push_back(entry);
    }
    // The launch's variables come after the copied ones.
    for (const auto& [key, value] : launch.environment) environment.emplace_back(key).append("=").append(value);
    std::vector<char*> envp, argv;
    // These pointers point into the strings of environment and arguments, which must stay
    // unchanged until execve.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = launch.argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    // When fork fails, a default-constructed Ending is returned.
    if (child < 0) return {};
    if (child == 0) {
        // Standard input reads from /dev/null, so the child never waits on the terminal.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(launch.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(launch.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit 126 marks a failure to set up the child; 127 below marks a failed execve, which
        // takes argv[0] as a path without searching PATH.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        if (::chdir(launch.workingDirectory.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + launch.limit;
    Ending ending;
    int status = 0;
    for (;;) {
        // Polled every 5 ms without blocking, so the deadline can be checked between polls.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        // A waitpid error returns the ending with nothing set.
        if (done < 0) return ending;
        // On timeout the child is killed and then reaped with a blocking wait, so no zombie is
        // left.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ending.hung = true;
            return ending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Status is set only on a normal exit, signal only when a signal ended the child.
    if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    return ending;
}

std::string describe(const Ending& ending, const Launch& launch)
{
    // A hung child is reported first, since its status and signal were never set.
    if (ending.hung) return "still running after " + std::to_string(launch.limit.count()) + " s (killed)";
    if (ending.signal != 0)
        return "ended by signal " + std::to_string(ending.signal) + " (" + ::strsignal(ending.signal) + ")";
    return "exit status " + std::to_string(ending.status);
}

std::vector<std::pair<std::string, std::string>> faultEnvironment(const Programs& programs, const std::string& prefix,
                                                                  std::uint64_t seed, const std::string& permille,
                                                                  const std::string& log, bool reports,
                                                                  bool unnamedFiles)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Later options win: the caller's own come after the defaults, the
    // library order check is off whatever they say.
    std::string asanOptions = "detect_leaks=1:abort_on_error=1";
    // The caller's options come after the defaults and so override them; the link order check is
    // appended last, so it is always off.
    if (asan != nullptr && *asan != '\0') asanOptions += std::string(":") + asan;
    asanOptions += ":verify_asan_link_order=0";
    // LD_PRELOAD loads the fault library into the child before its own libraries.
    std::vector<std::pair<std::string, std::string>> environment{
        {"LD_PRELOAD", programs.shim},          {"ASAN_OPTIONS", asanOptions},
        {"KELMORITE_FAULT_PREFIX", prefix},     {"KELMORITE_FAULT_SEED", std::to_string(seed)},
        {"KELMORITE_FAULT_PERMILLE", permille}, {"KELMORITE_FAULT_LOG", log},
    };
    if (reports) environment.emplace_back("KELMORITE_FAULT_REPORTS", "1");
    if (!unnamedFiles) environment.emplace_back("KELMORITE_FAULT_NO_TMPFILE", "1");
    // Added only when unset, because runProgram lets these entries replace the parent's variables
    // of the same name.
    if (std::getenv("UBSAN_OPTIONS") == nullptr) environment.emplace_back("UBSAN_OPTIONS", "print_stacktrace=1");
    return environment;
}

}  // namespace kelmorite::faults
