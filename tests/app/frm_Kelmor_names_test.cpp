// Directories and files whose names are not UTF-8, as a person uses them:
// entered, listed, saved into, viewed, deleted, and kept across a restart.
#include "platform/picture/bmp_writer.h"
#include "platform/system/file_system.h"
#include "platform/system/paths.h"
#include "platform/system/volumes.h"
#include "platform/ui/button.h"
#include "platform/ui/directory_list_box.h"
#include "platform/ui/drive_combo_box.h"
#include "platform/ui/image_view.h"
#include "tests/app/window_fixture.h"
#include "tests/support/pictures.h"

#include <QCoreApplication>
#include <QListWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite::app {
namespace {

// A double click on the directory entry that ends in the text.
void enterShown(ui::DirectoryListBox* list, const QString& shown)
{
    QCoreApplication::processEvents();  // the view lays its rows out
    const QList<QListWidgetItem*> found = list->findItems(shown, Qt::MatchEndsWith | Qt::MatchCaseSensitive);
    ASSERT_EQ(found.size(), 1) << shown.toStdString();
    // As the window system delivers a double click: a click, then the second press.
    const QPoint at = list->visualItemRect(found[0]).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(WindowTest, DirectoriesAndFilesOfAnyBytesWorkFromListingToDeletingAndAcrossARestart)
{
    // Latin-1 names, as an old disk or archive leaves them.
    const std::string top = dir.file("pictures"), from = top + "/Fotos \xe9t\xe9", to = top + "/Kacheln f\xfcr";
    for (const std::string& d : {top, from, to}) ::mkdir(d.c_str(), 0755);
    test::writeFile(from + "/M\xfchle.bmp", encodeBmp32(test::numbered(40, 30)));
    test::writeFile(settings, "[Setup]\r\nDirectory_From=" + top + "\r\nDirectory_To=" + top + "\r\n");
    open();

    enterShown(window->TeDirectoryListBoxFrom, "Fotos \\xE9t\\xE9");
    enterShown(window->TeDirectoryListBoxTo, "Kacheln f\\xFCr");
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), from);
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), to);

    clickItem(window->TeFileListBoxFrom, "M\\xFChle.bmp");
    EXPECT_FALSE(window->ImageTo->empty());
    QTest::mouseClick(window->TeButtonSave, Qt::LeftButton);
    const std::string tile = to + "/M\xfchle_1x1.Bmp";
    EXPECT_TRUE(fileExists(tile));
    EXPECT_EQ(names(window->TeFileListBoxTo), QStringList{"M\\xFChle_1x1.Bmp"});
    clickItem(window->TeFileListBoxTo, "M\\xFChle_1x1.Bmp");
    EXPECT_FALSE(window->ImageView->empty());
    dialogs.answers = {DialogButton::Yes};
    QTest::mouseClick(window->TeButtonDeleteTo, Qt::LeftButton);
    EXPECT_EQ(dialogs.dialogs, std::vector<DialogDescription>{confirmationDialog(tile)});
    EXPECT_FALSE(fileExists(tile));
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();

    // Closed and opened again, the window is back in both directories.
    window->close();
    ASSERT_TRUE(window->closed());
    EXPECT_NE(test::readText(settings).find("Directory_From=" + from + "\r\nDirectory_To=" + to + "\r\n"),
              std::string::npos);
    window.reset();
    open();
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), from);
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), to);
    EXPECT_EQ(window->TeDriveComboBoxFrom->drive(), volumeOf(from));
    EXPECT_EQ(names(window->TeFileListBoxFrom), QStringList{"M\\xFChle.bmp"});
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    window->close();

    // Started inside such a directory with no settings, the window opens there.
    ::unlink(settings.c_str());
    const std::string before = currentDirectory();
    ASSERT_EQ(::chdir(to.c_str()), 0);
    window.reset();
    open();
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), to);
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), to);
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
}

TEST_F(WindowTest, ADirectoryTheSettingsCannotNameStillLetsTheWindowClose)
{
    // A settings value cannot hold a line break, nor keep a blank at its end:
    // the nearest directory above that it can hold is kept instead.
    const std::string top = dir.file("pictures"), broken = top + "/two\nlines", blank = top + "/trailing ";
    for (const std::string& d : {top, broken, blank}) ::mkdir(d.c_str(), 0755);
    test::writeFile(settings, "[Setup]\r\nDirectory_From=" + top + "\r\nDirectory_To=" + top + "\r\n");
    open();
    enterShown(window->TeDirectoryListBoxFrom, "two\\nlines");
    enterShown(window->TeDirectoryListBoxTo, "trailing\\x20");
    EXPECT_EQ(window->TeDirectoryListBoxFrom->directory(), broken);
    EXPECT_EQ(window->TeDirectoryListBoxTo->directory(), blank);
    window->close();
    EXPECT_TRUE(window->closed());
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    EXPECT_NE(test::readText(settings).find("Directory_From=" + top + "\r\nDirectory_To=" + top + "\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kelmorite::app
