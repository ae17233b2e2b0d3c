// The kelmorite program as a process: its two options need no display.
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace kelmorite::app {
namespace {

const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(KelmoriteCommand, VersionAndHelpAnswerWithoutADisplay)
{
    test::TempDir dir;
    for (const char* option : {"--version", "-V"}) {
        const auto run = test::runProcess({KELMORITE_BINARY, option}, dir.path(), kNoDisplay);
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.out, "kelmorite 1.1.0.0\n");
    }
    const auto help = test::runProcess({KELMORITE_BINARY, "--help"}, dir.path(), kNoDisplay);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kelmorite [--help] [--version]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("kelmorite-tile(1)"), std::string::npos);

    // Other arguments are ignored: without a display that is the one-line refusal.
    const auto other = test::runProcess({KELMORITE_BINARY, "picture.bmp", "--frobnicate"}, dir.path(), kNoDisplay);
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "kelmorite: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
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
