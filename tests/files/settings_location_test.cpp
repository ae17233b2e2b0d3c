// Where the settings file lives: beside a portable copy, per user otherwise.
#include "files/settings_location.h"

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelmorite {
namespace {

using test::TempDir;

TEST(SettingsLocation, BesideAPortableCopyOrAShippedFileAndPerUserOtherwise)
{
    TempDir dir;
    const std::string portable = dir.file("portable"), installed = dir.file("installed"), shipped = dir.file("shipped");
    for (const auto& d : {portable, installed, shipped}) ::mkdir(d.c_str(), 0755);
    // The shipped directory gets its Kelmor.ini before it is made read-only, so that case checks
    // that an existing file beside the program is used even for a packaged program in a directory
    // nobody can write.
    test::writeFile(shipped + "/Kelmor.ini", std::string("[Setup]\r\n"));
    for (const auto& d : {installed, shipped}) ::chmod(d.c_str(), 0555);  // read-only, also for root

    struct Case {
        const char* what;
        std::string executable;
        bool packaged;
        const char* configHome;
        SettingsLocation expected;
    };
    const char* home = "/home/user";
    // The rows show the rules. An unpackaged program in a writable directory keeps the file beside
    // itself. Packaging or a read-only directory moves it to XDG_CONFIG_HOME/kelmorite with
    // perUser set. An existing file beside the program wins. An XDG_CONFIG_HOME that is unset,
    // empty or relative falls back to home/.config, and a trailing slash is not doubled.
    const Case cases[] = {
        {"a portable copy", portable + "/kelmorite", false, "/cfg", {portable + "/Kelmor.ini", false}},
        {"the packaged program", portable + "/kelmorite", true, "/cfg", {"/cfg/kelmorite/Kelmor.ini", true}},
        {"a read-only install directory", installed + "/kelmorite", false, "/cfg", {"/cfg/kelmorite/Kelmor.ini", true}},
        {"a file shipped beside the program", shipped + "/kelmorite", true, "/cfg", {shipped + "/Kelmor.ini", false}},
        {"XDG_CONFIG_HOME with a trailing slash",
         installed + "/kelmorite",
         false,
         "/cfg/",
         {"/cfg/kelmorite/Kelmor.ini", true}},
        {"XDG_CONFIG_HOME unset",
         installed + "/kelmorite",
         false,
         nullptr,
         {"/home/user/.config/kelmorite/Kelmor.ini", true}},
        {"XDG_CONFIG_HOME empty",
         installed + "/kelmorite",
         false,
         "",
         {"/home/user/.config/kelmorite/Kelmor.ini", true}},
        {"XDG_CONFIG_HOME relative",
         installed + "/kelmorite",
         false,
         "cfg",
         {"/home/user/.config/kelmorite/Kelmor.ini", true}},
    };
    for (const Case& c : cases) {
        // The fields go in the order executable, config home, home, packaged; a null config home
        // stands for the variable being unset.
        const SettingsLocation place = settingsLocation({c.executable, c.configHome, home, c.packaged});
        EXPECT_EQ(place.path, c.expected.path) << c.what;
        EXPECT_EQ(place.perUser, c.expected.perUser) << c.what;
    }
}

TEST(SettingsLocation, ANormalUserOfAnInstalledCopyKeepsHisSettingsAtHome)
{
    // Installed by root: a directory the user may read but not write.
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string prefix = dir.file("bin");
    ::mkdir(prefix.c_str(), 0755);
    // The lambda runs as the other user and returns its text; an empty string means the check
    // passed, and otherwise the wrong path is reported.
    const std::string report = test::asNormalUser(test::kOtherUser, test::kOtherGroup, [&]() -> std::string {
        if (!test::runningAsRoot()) ::chmod(prefix.c_str(), 0555);  // as root the directory is root's already
        const SettingsLocation place = settingsLocation({prefix + "/kelmorite", nullptr, "/home/other", false});
        // Both the path and perUser must match for an empty result.
        return place.path == "/home/other/.config/kelmorite/Kelmor.ini" && place.perUser ? "" : place.path;
    });
    EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace kelmorite
