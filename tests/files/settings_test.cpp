// Restoring and saving the settings through fake controls.
#include "files/settings.h"

#include "platform/system/errors.h"
#include "platform/system/volumes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelmorite {
namespace {

// Controls that record what is done to them, in order.
struct FakeControls : SettingsControls {
    // Both options start true and both directories at "/start", so a test can tell a restored
    // value from one left untouched.
    bool background = true, resizedName = true;
    std::string source = "/start", target = "/start";
    std::string refused;  // a directory that "cannot be entered"
    std::vector<std::string> log;

    bool backgroundOption() const override { return background; }
    void setBackgroundOption(bool on) override
    {
        log.push_back("background " + std::to_string(on));
        background = on;
    }
    bool resizedNameOption() const override { return resizedName; }
    void setResizedNameOption(bool on) override
    {
        log.push_back("name " + std::to_string(on));
        resizedName = on;
    }
    std::string sourceDirectory() const override { return source; }
    void setSourceDirectory(const std::string& d) override
    {
        // The refusal comes before logging and assigning, so a refused directory leaves neither a
        // log entry nor a change.
        enter(d);
        log.push_back("from " + d);
        source = d;
    }
    std::string targetDirectory() const override { return target; }
    void setTargetDirectory(const std::string& d) override
    {
        enter(d);
        log.push_back("to " + d);
        target = d;
    }
    void setSourceDrive(const std::string& v) override { log.push_back("drive from " + v); }
    void setTargetDrive(const std::string& v) override { log.push_back("drive to " + v); }
    void enter(const std::string& d) const
    {
        if (d == refused) throw Error("File access denied");
    }
};

using Log = std::vector<std::string>;

struct Settings : ::testing::Test {
    test::TempDir dir;
    // dir is declared before path, from and to, so it exists when their initializers call
    // dir.file.
    std::string path = dir.file("Kelmor.ini");
    std::string from = dir.file("from"), to = dir.file("to");
    FakeControls controls;
    void SetUp() override
    {
        ::mkdir(from.c_str(), 0755);
        ::mkdir(to.c_str(), 0755);
    }
};

TEST_F(Settings, WithoutAFileEverythingKeepsItsStateAndASaveWritesTheFourKeys)
{
    // With no file, the log shows both options set to 1 and both drive boxes to "/", and no
    // directory setter called.
    restoreSettings(IniFile(path), controls);
    EXPECT_EQ(controls.log, (Log{"background 1", "name 1", "drive from /", "drive to /"}));
    auto settings = std::make_unique<IniFile>(path);
    saveSettings(settings, controls);
    // A successful save releases the IniFile and leaves the pointer null.
    EXPECT_EQ(settings, nullptr);
    // The four keys are written in a fixed order under [Setup], each line ending in CRLF.
    EXPECT_EQ(test::readText(path),
              "[Setup]\r\nSave_With_Background=1\r\nSave_With_Resized_Name=1\r\nDirectory_From=/start\r\nDirectory_To=/"
              "start\r\n");
}

TEST_F(Settings, ADirectoryIsStoredAsItIsOrAsTheNearestOneAboveThatAValueCanHold)
{
    // The full path, 2000 'd's and then 100 'e's, is too long for a value, while its parent of
    // 2000 'd's fits and is the one stored.
    const std::string deep = "/" + std::string(2000, 'd') + "/" + std::string(100, 'e');
    struct Case {
        std::string directory, stored;
    };
    // High bytes are stored unchanged. A component holding a line break, or ending in a space or
    // tab, makes the nearest directory above it be stored: "/a/two\nlines/b" and "/a/end \t/b "
    // give "/a", and "/two\nlines" gives "/".
    for (const Case& c :
         {Case{"/a/caf\xe9 \xff", "/a/caf\xe9 \xff"}, Case{"/a/two\nlines/b", "/a"}, Case{"/a/b\r", "/a"},
          Case{"/a/end \t/b ", "/a"}, Case{"/two\nlines", "/"}, Case{deep, "/" + std::string(2000, 'd')}}) {
        controls.source = c.directory;
        auto settings = std::make_unique<IniFile>(path);
        saveSettings(settings, controls);
        EXPECT_EQ(IniFile(path).readString(kSettingsSection, kDirectoryFromKey, ""), c.stored) << c.directory;
    }
}

TEST_F(Settings, RestoresStoredValuesInOrder)
{
    // Section and key names match whatever their case, "true" reads as 1, and spaces around a
    // directory are trimmed. The log shows the order: options, source, target, then the drive
    // boxes from volumeOf.
    test::writeFile(path, "[setup]\r\nSAVE_WITH_BACKGROUND=0\r\nSave_With_Resized_Name=true\r\nDirectory_From=  " +
                              from + "  \r\nDirectory_To=" + to + "\r\n");
    restoreSettings(IniFile(path), controls);
    EXPECT_EQ(controls.log, (Log{"background 0", "name 1", "from " + from, "to " + to, "drive from " + volumeOf(from),
                                 "drive to " + volumeOf(to)}));
}

TEST_F(Settings, IgnoresDirectoriesThatAreGoneOrFilesAndKeepsTheRoot)
{
    test::writeFile(dir.file("file"), std::string("x"));
    // A vanished directory is skipped and the source keeps "/start", while the root "/" is
    // accepted as the target.
    test::writeFile(path, "[Setup]\r\nDirectory_From=" + dir.file("vanished") + "\r\nDirectory_To=/\r\n");
    restoreSettings(IniFile(path), controls);
    EXPECT_EQ(controls.source, "/start");
    EXPECT_EQ(controls.target, "/");
    test::writeFile(path, "[Setup]\r\nDirectory_From=" + dir.file("file") + "\r\n");
    restoreSettings(IniFile(path), controls);
    EXPECT_EQ(controls.source, "/start");
    auto settings = std::make_unique<IniFile>(path);
    saveSettings(settings, controls);
    // The root restored as the target is written back on the next save.
    EXPECT_NE(test::readText(path).find("Directory_To=/\r\n"), std::string::npos);
}

TEST_F(Settings, GivesTheListsStoredDirectoriesAsFullPathsInTheirOwnForm)
{
    ::mkdir(dir.file("from/deeper").c_str(), 0755);
    struct Case {
        std::string stored;
        std::string source;
    };
    // Trailing or doubled slashes, surrounding spaces, "." and ".." are resolved to one full path,
    // so "//" becomes "/". A relative value is skipped.
    const Case cases[] = {
        {from + "/", from},
        {"  " + from + "//  ", from},
        {dir.path() + "//from", from},
        {dir.file("from/deeper/.."), from},
        {dir.file("to/../from/./deeper"), dir.file("from/deeper")},
        {"//", "/"},
        {".", "/start"},  // relative: no full path, ignored
        {"from", "/start"},
    };
    for (const auto& c : cases) {
        test::writeFile(path, "[Setup]\r\nDirectory_From=" + c.stored + "\r\n");
        // Reset each round, since a skipped value would leave the previous round's source in
        // place.
        controls.source = "/start";
        restoreSettings(IniFile(path), controls);
        EXPECT_EQ(controls.source, c.source) << c.stored;
    }
}

TEST_F(Settings, AnErrorOfAStepEndsRestoringThere)
{
    test::writeFile(path,
                    "[Setup]\r\nSave_With_Background=0\r\nDirectory_From=" + from + "\r\nDirectory_To=" + to + "\r\n");
    controls.refused = from;
    // The denied error leaves restoreSettings unchanged, and the options already applied stay
    // applied.
    try {
        restoreSettings(IniFile(path), controls);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_EQ(controls.log, (Log{"background 0", "name 1"}));  // no target directory, no drive boxes
}

TEST_F(Settings, AReadOnlyFileRestoresButEverySaveStopsAtTheFirstKeyUntilItIsWritable)
{
    const std::string stored = "[Setup]\r\nSave_With_Background=0\r\n";
    test::writeFile(path, stored);
    ::chmod(path.c_str(), 0444);
    restoreSettings(IniFile(path), controls);
    EXPECT_FALSE(controls.background);
    // One IniFile is kept across all the attempts, as a window would keep it between closes.
    auto settings = std::make_unique<IniFile>(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(
            {
                try {
                    saveSettings(settings, controls);
                } catch (const Error& e) {
                    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
                    throw;
                }
            },
            Error);
        EXPECT_NE(settings, nullptr);  // alive for the next close
        // The first key already fails, so the file keeps its earlier bytes.
        EXPECT_EQ(test::readText(path), stored);
    }
    ::chmod(path.c_str(), 0644);
    // Once the file is writable again, the same object saves and is then released.
    saveSettings(settings, controls);
    EXPECT_EQ(settings, nullptr);
    EXPECT_NE(test::readText(path).find("Directory_To=/start"), std::string::npos);
}

TEST_F(Settings, AWriteRefusedAtTheThirdKeyLeavesTheFirstTwoWrittenAndTheFileWhole)
{
    // Controls whose source directory turns the settings file read-only the
    // moment it is read, as another program might.
    struct Racing : FakeControls {
        std::string file;
        // The file turns read-only when saveSettings reads the source directory, which comes after
        // the two option keys are written and before Directory_From.
        std::string sourceDirectory() const override
        {
            ::chmod(file.c_str(), 0444);
            return source;
        }
    } racing;
    racing.file = path;
    racing.background = false;
    test::writeFile(path, std::string("[Setup]\r\n"));
    auto settings = std::make_unique<IniFile>(path);
    EXPECT_THROW(saveSettings(settings, racing), Error);
    // The file holds the two keys as whole lines, with no partial third line.
    EXPECT_EQ(test::readText(path), "[Setup]\r\nSave_With_Background=0\r\nSave_With_Resized_Name=1\r\n");
    // A failed save keeps the object alive for a later attempt.
    EXPECT_NE(settings, nullptr);
}

}  // namespace
}  // namespace kelmorite
