// The kelmorite program as a process: its two options need no display, and a
// display that cannot be reached is one line and status 1.
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelmorite::app {
namespace {

const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(KelmoriteCommand, VersionAndHelpAnswerWithoutADisplay)
{
    test::TempDir dir;
    for (const char* option : {"--version", "-V"}) {
        const auto run = test::runProcess({KELMORITE_BINARY, option}, dir.path(), kNoDisplay);
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "kelmorite 1.1.0.0\n");
        EXPECT_NE(run.out.find("\nLicense: Expat"), std::string::npos) << run.out;
    }
    const auto help = test::runProcess({KELMORITE_BINARY, "--help"}, dir.path(), kNoDisplay);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kelmorite [--help] [--version]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("kelmorite-tile(1)"), std::string::npos);

    // An answer that cannot be written is a failure, said in one line.
    for (const char* option : {"--version", "--help"}) {
        const auto full = test::runProcess(
            {"/bin/sh", "-c", std::string(KELMORITE_BINARY) + " " + option + " >/dev/full"}, dir.path(), kNoDisplay);
        EXPECT_EQ(full.status, 1) << option;
        EXPECT_EQ(full.err, "kelmorite: write error: No space left on device\n") << option;
    }

    // Other arguments are ignored: without a display that is the one-line refusal.
    const auto other = test::runProcess({KELMORITE_BINARY, "picture.bmp", "--frobnicate"}, dir.path(), kNoDisplay);
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "kelmorite: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
    EXPECT_TRUE(test::listNames(dir.path()).empty()) << "nothing written";
}

// An X display number with no server: no socket of that number exists.
std::string staleDisplay()
{
    struct stat status {};
    int number = 77;
    while (::stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &status) == 0) ++number;
    return ":" + std::to_string(number);
}

// A display named but not there: Qt would write several lines and abort
// (status 134); the program says it in one line and gives status 1. With or
// without Qt's Wayland plugin installed, and whichever platform Qt tries.
TEST(KelmoriteCommand, ADisplayThatCannotBeReachedIsOneLineAndStatus1)
{
    test::TempDir dir;
    const std::string display = staleDisplay();
    const std::string wayland = "kelmorite-no-compositor";  // in dir, the runtime directory: nothing there
    const std::string prefix = "kelmorite: cannot open the window: no display could be reached (";
    struct Case {
        std::vector<std::string> environment;
        std::string where;  // how the line names the display
    };
    const auto joined = [](std::initializer_list<std::string> parts) {
        std::string out;
        for (const std::string& part : parts) out.append(out.empty() ? "" : ", ").append(part);
        return out;
    };
    const std::string x11 = "DISPLAY=" + display;
    const std::string compositor = "WAYLAND_DISPLAY=" + wayland;
    for (const Case& c : {
             Case{{x11}, x11 + ")"},
             Case{{compositor}, compositor},
             Case{{compositor, x11}, joined({compositor, x11})},
             Case{{"QT_QPA_PLATFORM=wayland", compositor}, joined({"QT_QPA_PLATFORM=wayland", compositor})},
         }) {
        std::vector<std::string> command{"/usr/bin/env", "XDG_RUNTIME_DIR=" + dir.path()};
        command.insert(command.end(), c.environment.begin(), c.environment.end());
        command.push_back(KELMORITE_BINARY);
        const auto run =
            test::runProcess(command, dir.path(),
                             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "QT_DEBUG_PLUGINS"});
        EXPECT_EQ(run.status, 1) << c.where << "\n" << run.err;
        EXPECT_EQ(run.err.rfind(prefix + c.where, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Without the Wayland plugin the line says so; that plugin may be installed here.
    const auto missing = test::runProcess({"/usr/bin/env", "QT_QPA_PLATFORM=kelmorite-none", KELMORITE_BINARY},
                                          dir.path(), {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, prefix + "QT_QPA_PLATFORM=kelmorite-none; no Qt platform plugin \"kelmorite-none\")\n");
    EXPECT_TRUE(test::listNames(dir.path()).empty()) << "nothing written";
}

// Started with its standard descriptors closed, as some launchers do, the
// window holds 0, 1 and 2 on /dev/null before it opens anything, so that no
// file it writes (a tile, the settings) can get their numbers.
TEST(KelmoriteCommand, AWindowStartedWithoutStandardDescriptorsHoldsThemOnDevNull)
{
    test::TempDir dir;
    const std::string script =
        "QT_QPA_PLATFORM=offscreen \"$0\" <&- >&- 2>&- & pid=$!\n"
        "for i in $(seq 100); do [ \"$(readlink /proc/$pid/fd/2)\" = /dev/null ] && break; sleep 0.1; done\n"
        "for fd in 0 1 2; do readlink /proc/$pid/fd/$fd; done\n"
        "kill $pid; wait $pid\n";
    const auto run = test::runProcess({"/bin/sh", "-c", script, KELMORITE_BINARY}, dir.path(), kNoDisplay);
    EXPECT_EQ(run.out, "/dev/null\n/dev/null\n/dev/null\n") << run.err;
}

}  // namespace
}  // namespace kelmorite::app
