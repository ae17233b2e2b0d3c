// Start-up and closing: the settings restored and written back.
#include "platform/system/directories.h"
#include "platform/system/file_system.h"
#include "platform/system/paths.h"
#include "platform/system/volumes.h"
#include "platform/ui/button.h"
#include "platform/ui/directory_list_box.h"
#include "platform/ui/drive_combo_box.h"
#include "platform/ui/image_view.h"
#include "tests/app/window_fixture.h"

#include <QCheckBox>
#include <QIcon>

#include <sys/stat.h>

namespace kelmorite::app {
namespace {

// These are the two option keys and values written on close when no settings file existed. The
// tests use them as the expected start of the file.
const char* const kNoFileKeys = "[Setup]\r\nSave_With_Background=1\r\nSave_With_Resized_Name=1\r\n";

TEST_F(WindowTest, WithoutASettingsFileBothOptionsAreOnAndClosingWritesTheFourKeys)
{
    open();
    EXPECT_TRUE(window->TeCheckBoxBG->isChecked());
    EXPECT_TRUE(window->TeCheckBoxFilename->isChecked());
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), currentDirectory());
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), currentDirectory());
    // Start-up only reads the settings. The file first appears when the window closes.
    EXPECT_FALSE(fileExists(settings));
    QTest::mouseClick(window->TeButtonClose, Qt::LeftButton);
    EXPECT_TRUE(window->closed());
    // This is the exact file content: CRLF line ends, with both directories set to the directory
    // the test runs in.
    EXPECT_EQ(test::readText(settings), std::string(kNoFileKeys) + "Directory_From=" + currentDirectory() +
                                            "\r\nDirectory_To=" + currentDirectory() + "\r\n");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowTest, TheWindowCarriesTheProgramsIconAtTheDesktopsSizes)
{
    open();
    const QIcon icon = window->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Each size must be present as an exact entry in the icon, not scaled from another size.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().pixelColor(2, 16), QColor(255, 0, 255));  // the magenta frame
}

TEST_F(WindowTest, APerUserSettingsFileIsMadeWithItsDirectoryOnTheFirstClose)
{
    // None of this path exists yet, including the config directory.
    settings = dir.file("config/kelmorite/Kelmor.ini");
    perUserSettings = true;
    open();
    EXPECT_FALSE(directoryExists(dir.file("config"))) << "start-up touches nothing";
    QTest::mouseClick(window->TeButtonClose, Qt::LeftButton);
    EXPECT_TRUE(window->closed());
    // rfind with position 0 returns 0 only when the text starts with kNoFileKeys.
    EXPECT_EQ(test::readText(settings).rfind(kNoFileKeys, 0), 0u);
    // The new directory is readable by its owner only.
    EXPECT_EQ(test::permissions(dir.file("config/kelmorite")), 0700);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowTest, EveryKindOfCloseWritesTheSameKeys)
{
    // The close box, the system menu and Alt+F4 all reach the window as the
    // window manager's close request.
    for (const char* how : {"Close by Space", "close request"}) {
        ::unlink(settings.c_str());
        open();
        if (std::string(how) == "Close by Space")
            QTest::keyClick(window->TeButtonClose, Qt::Key_Space);
        else
            window->close();
        EXPECT_TRUE(window->closed()) << how;
        EXPECT_EQ(test::readText(settings).rfind(kNoFileKeys, 0), 0u) << how;
    }
}

TEST_F(WindowTest, RestoresStoredOptionsAndDirectoriesQuietly)
{
    const std::string from = dir.file("from"), to = dir.file("to");
    ::mkdir(from.c_str(), 0755);
    ::mkdir(to.c_str(), 0755);
    // Both options are stored off, and each directory points to its own new folder.
    test::writeFile(settings, "[Setup]\r\nSave_With_Background=0\r\nSave_With_Resized_Name=0\r\nDirectory_From=" +
                                  from + "\r\nDirectory_To=" + to + "\r\n");
    open();
    EXPECT_FALSE(window->TeCheckBoxBG->isChecked());  // its click ran and ended silently
    EXPECT_FALSE(window->TeCheckBoxFilename->isChecked());
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), from);
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), to);
    // The file list and the drive combo box follow the restored directories.
    EXPECT_EQ(window->TeFileListBoxFrom->directory(), from);
    EXPECT_EQ(window->TeDriveComboBoxTo->drive(), volumeOf(to));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(window->ImageTo->empty());
}

TEST_F(WindowTest, ADriveChangeMovesOnlyItsOwnSide)
{
    test::writeFile(settings, "[Setup]\r\nDirectory_From=" + dir.path() + "\r\nDirectory_To=" + dir.path() + "\r\n");
    open();
    // Finds the root entry, and stops the test if no such entry is listed.
    const int root = window->TeDriveComboBoxFrom->findText("/");
    ASSERT_GE(root, 0);
    window->TeDriveComboBoxFrom->setCurrentIndex(root);
    // setCurrentIndex does not emit activated. Emitting it stands for the user's choice, which is
    // what the window acts on.
    emit window->TeDriveComboBoxFrom->activated(root);  // the user's choice
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), "/");
    EXPECT_EQ(window->TeFileListBoxFrom->directory(), "/");
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), dir.path());
    EXPECT_EQ(window->TeFileListBoxTo->directory(), dir.path());
}

TEST_F(WindowTest, ADirectoryThatCannotBeEnteredShowsAndLeavesTheLaterStepsUndone)
{
    const std::string closed = dir.file("closed"), to = dir.file("to");
    ::mkdir(closed.c_str(), 0);
    ::mkdir(to.c_str(), 0755);
    test::writeFile(
        settings, "[Setup]\r\nSave_With_Background=0\r\nDirectory_From=" + closed + "\r\nDirectory_To=" + to + "\r\n");
    open();
    // Start-up shows exactly one error and carries on.
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"File access denied"});
    EXPECT_FALSE(window->TeCheckBoxBG->isChecked());  // the steps before it are done
    // The From directory failed and stayed unchanged. The To directory is read after it, so it was
    // never restored.
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), currentDirectory());
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), currentDirectory());  // not restored
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTest, AVanishedDirectoryIsIgnored)
{
    // A missing directory is skipped without an error, and the restore continues, so To still
    // becomes "/".
    test::writeFile(settings, "[Setup]\r\nDirectory_From=" + dir.file("gone") + "\r\nDirectory_To=/\r\n");
    open();
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), currentDirectory());
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), "/");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowTest, AReadOnlySettingsFileKeepsTheWindowOpenUntilItIsWritable)
{
    test::writeFile(settings, std::string("[Setup]\r\nSave_With_Background=1\r\n"));
    ::chmod(settings.c_str(), 0444);
    open();
    // Each close attempt shows one error and keeps the window open, so two attempts give two
    // errors.
    for (int attempt = 0; attempt < 2; ++attempt) {
        window->close();
        EXPECT_FALSE(window->closed());
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(dialogs.errors, std::vector<std::string>(2, "Unable to write to " + settings));
    // The error box adds a full stop after the message.
    EXPECT_EQ(errorBoxText(dialogs.errors[0]), "Unable to write to " + settings + ".");
    // frmKelmor points at the window while it is open and is cleared once the close succeeds.
    EXPECT_EQ(frmKelmor, window.get());
    ::chmod(settings.c_str(), 0644);
    window->close();
    EXPECT_TRUE(window->closed());
    EXPECT_EQ(frmKelmor, nullptr);
}

}  // namespace
}  // namespace kelmorite::app
