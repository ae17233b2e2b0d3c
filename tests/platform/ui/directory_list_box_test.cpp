// The directory list with the drive box and file list of its side
// (SideBrowser): entering, the mark of the current directory, the wheel,
// long mount points.
#include "platform/ui/directory_list_box.h"

#include "platform/system/paths.h"
#include "platform/system/volumes.h"
#include "platform/ui/drive_combo_box.h"
#include "platform/ui/file_list_box.h"
#include "platform/ui/side_browser.h"
#include "tests/platform/ui/user_input.h"
#include "tests/support/temp_dir.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelmorite::ui {
namespace {

std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The three controls of a side in one window, as the main window has them.
struct Browser : ::testing::Test {
    test::TempDir dir;
    QWidget window;
    // What the guard the list and the side were made with was given to deal with.
    std::vector<std::string> errors;
    ActionGuard guard = [this](const std::function<void()>& action) {
        if (std::string error = errorOf(action); error != "no error") errors.push_back(error);
    };
    DriveComboBox drive{&window};
    DirectoryListBox directories{guard, &window};
    FileListBox files{&window};
    SideBrowser side{guard, &drive, &directories, &files};
    void SetUp() override
    {
        ::mkdir(dir.file("sub").c_str(), 0755);
        ::mkdir(dir.file("Another").c_str(), 0755);
        ::mkdir(dir.file(".hidden").c_str(), 0755);
        test::writeFile(dir.file("top.bmp"), std::string("x"));
        test::writeFile(dir.file("sub/inner.bmp"), std::string("x"));
        window.resize(200, 520);
        drive.setGeometry(0, 0, 185, 19);
        directories.setGeometry(0, 24, 185, 209);
        files.setGeometry(0, 240, 185, 233);
        side.setDirectory(dir.path());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    int rowOf(const QString& text)
    {
        for (int i = 0; i < directories.count(); ++i)
            if (directories.item(i)->text().trimmed() == text) return i;
        return -1;
    }
};

TEST_F(Browser, ShowsThePathFromTheRootThenTheSubdirectories)
{
    const auto path = pathFromRoot(dir.path());
    ASSERT_EQ(directories.count(), int(path.size()) + 2);
    EXPECT_EQ(directories.item(0)->text(), "/");
    EXPECT_EQ(directories.item(int(path.size()) - 1)->text().trimmed().toStdString(),
              path.back().substr(path.back().rfind('/') + 1));
    EXPECT_EQ(directories.item(int(path.size()))->text().trimmed(), "Another");
    EXPECT_EQ(directories.item(int(path.size()) + 1)->text().trimmed(), "sub");
    EXPECT_EQ(files.directory(), dir.path());
    EXPECT_EQ(files.names(), std::vector<std::string>{"top.bmp"});
    EXPECT_EQ(drive.drive(), volumeOf(dir.path()));
}

TEST_F(Browser, ASingleClickHighlightsADoubleClickEnters)
{
    const QRect sub = directories.visualItemRect(directories.item(rowOf("sub")));
    QTest::mouseClick(directories.viewport(), Qt::LeftButton, {}, sub.center());
    EXPECT_EQ(directories.directory(), dir.path());
    EXPECT_EQ(files.directory(), dir.path());
    QTest::mouseDClick(directories.viewport(), Qt::LeftButton, {}, sub.center());
    EXPECT_EQ(directories.directory(), dir.file("sub"));
    EXPECT_EQ(files.directory(), dir.file("sub"));
    EXPECT_EQ(files.names(), std::vector<std::string>{"inner.bmp"});
    EXPECT_EQ(files.selectedPath(), "");
}

TEST_F(Browser, EnterOnTheHighlightedEntryEntersIt)
{
    directories.setCurrentRow(rowOf("Another"));
    QTest::keyClick(&directories, Qt::Key_Return);
    EXPECT_EQ(directories.directory(), dir.file("Another"));
    EXPECT_TRUE(files.names().empty());
}

TEST_F(Browser, ADirectoryThatCannotBeEnteredIsRefusedAndNothingMoves)
{
    EXPECT_EQ(errorOf([&] { directories.setDirectory(dir.file("missing")); }), "File access denied");
    EXPECT_EQ(errorOf([&] { directories.setDirectory(dir.file("top.bmp")); }), "File access denied");
    EXPECT_EQ(directories.directory(), dir.path());
    EXPECT_EQ(files.directory(), dir.path());

    // Entered by the user, the refusal goes to the guard the list was made with.
    ::mkdir(dir.file("closed").c_str(), 0);
    directories.setDirectory(dir.path());
    directories.setCurrentRow(rowOf("closed"));
    QTest::keyClick(&directories, Qt::Key_Return);
    EXPECT_EQ(errors, std::vector<std::string>{"File access denied"});
    EXPECT_EQ(directories.directory(), dir.path());
}

TEST_F(Browser, ANameOfAnyBytesShowsApartAndIsEntered)
{
    // Names that are not UTF-8 or hold a line break, each beside one that
    // differs only in such a byte.
    for (const char* name : {"dir\xff", "dir\xfe", "two\nlines", "two\rlines", "back\\slash"})
        ::mkdir(dir.file(name).c_str(), 0755);
    ::mkdir(dir.file("dir\xff/deeper").c_str(), 0755);
    test::writeFile(dir.file("dir\xff/in.bmp"), std::string("x"));

    // Entered by its bytes, whatever its text shows: from below, its entry
    // is the one above the current directory's.
    directories.setDirectory(dir.file("dir\xff/deeper"));
    QTest::keyClick(&directories, Qt::Key_Up);
    QTest::keyClick(&directories, Qt::Key_Return);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(directories.directory(), dir.file("dir\xff"));

    directories.setDirectory(dir.path());
    for (const char* shown : {"dir\\xFF", "dir\\xFE", "two\\nlines", "two\\rlines", "back\\\\slash"})
        EXPECT_GE(rowOf(shown), 0) << shown;

    auto doubleClick = [&](const QString& shown) {
        QCoreApplication::processEvents();  // the view lays the new rows out
        ASSERT_GE(rowOf(shown), 0) << shown.toStdString();
        // As the window system delivers a double click: a click, then the second press.
        const QPoint at = directories.visualItemRect(directories.item(rowOf(shown))).center();
        QTest::mouseClick(directories.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(directories.viewport(), Qt::LeftButton, {}, at);
    };
    ASSERT_NO_FATAL_FAILURE(doubleClick("dir\\xFF"));
    EXPECT_EQ(directories.directory(), dir.file("dir\xff"));
    EXPECT_EQ(files.names(), std::vector<std::string>{"in.bmp"});
    EXPECT_TRUE(directories.item(rowOf("dir\\xFF"))->font().bold());

    // Its entry on the path from the root leads back to it from below.
    ASSERT_NO_FATAL_FAILURE(doubleClick("deeper"));
    EXPECT_EQ(directories.directory(), dir.file("dir\xff/deeper"));
    ASSERT_GE(rowOf("dir\\xFF"), 0);
    directories.setCurrentRow(rowOf("dir\\xFF"));
    QTest::keyClick(&directories, Qt::Key_Return);
    EXPECT_EQ(directories.directory(), dir.file("dir\xff"));

    // Typing the start of a shown name, past the indent, finds its entry.
    directories.setDirectory(dir.path());
    QTest::keyClicks(&directories, "two\\r");
    EXPECT_EQ(directories.currentRow(), rowOf("two\\rlines"));
    QTest::keyClick(&directories, Qt::Key_Return);
    EXPECT_EQ(directories.directory(), dir.file("two\rlines"));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Browser, TheDriveBoxKeepsEachMountPointsBytes)
{
    // Two volumes whose mount points differ only in bytes that are not UTF-8.
    ::mkdir(dir.file("vol\xff").c_str(), 0755);
    ::mkdir(dir.file("vol\xfe").c_str(), 0755);
    drive.setDrive(dir.file("vol\xff"));
    drive.setDrive(dir.file("vol\xfe"));
    EXPECT_EQ(drive.drive(), dir.file("vol\xfe"));
    drive.setDrive(dir.file("vol\xff"));
    EXPECT_EQ(drive.drive(), dir.file("vol\xff"));
    EXPECT_EQ(drive.currentText().toStdString(), dir.path() + "/vol\\xFF");
    EXPECT_TRUE(drive.shownText().endsWith("vol\\xFF")) << drive.shownText().toStdString();

    // Chosen by the user, a volume moves the directory list to its bytes.
    drive.setFocus();
    QTest::keyClick(&drive, Qt::Key_Down);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(directories.directory(), dir.file("vol\xfe"));
}

TEST_F(Browser, ChoosingADriveMovesItsDirectoryList)
{
    ASSERT_GE(drive.count(), 1);
    const int root = drive.findText("/");
    ASSERT_GE(root, 0);
    drive.setCurrentIndex(root);  // a programmatic change moves nothing
    EXPECT_EQ(directories.directory(), dir.path());
    emit drive.activated(root);  // as a choice by the user does
    EXPECT_EQ(directories.directory(), "/");
    EXPECT_EQ(files.directory(), "/");

    // A volume that cannot be entered: the refusal goes to the side's guard,
    // and nothing moves.
    ::mkdir(dir.file("closed").c_str(), 0);
    drive.setDrive(dir.file("closed"));
    emit drive.activated(drive.currentIndex());
    EXPECT_EQ(errors, std::vector<std::string>{"File access denied"});
    EXPECT_EQ(directories.directory(), "/");
    EXPECT_EQ(files.directory(), "/");
}

TEST_F(Browser, TheCurrentDirectoryStaysMarkedWhileAnotherEntryIsHighlighted)
{
    auto bold = [&](int row) { return directories.item(row)->font().bold(); };
    const int current = rowOf("Another") - 1;
    ASSERT_EQ(directories.item(current)->text().trimmed().toStdString(), dir.path().substr(dir.path().rfind('/') + 1));
    const QImage marked = directories.grab().toImage();
    for (int row = 0; row < directories.count(); ++row) EXPECT_EQ(bold(row), row == current) << row;

    QTest::mouseClick(directories.viewport(), Qt::LeftButton, {},
                      directories.visualItemRect(directories.item(rowOf("sub"))).center());
    EXPECT_EQ(directories.currentRow(), rowOf("sub"));
    EXPECT_TRUE(bold(current));
    EXPECT_FALSE(bold(rowOf("sub")));

    QTest::keyClick(&directories, Qt::Key_Return);
    EXPECT_TRUE(bold(rowOf("sub")));
    EXPECT_EQ(directories.font().bold(), false);  // only the entry, not the list
    // The bold entry is drawn in the list's own font otherwise: the same
    // picture as before when back where it was.
    directories.setDirectory(dir.path());
    directories.clearFocus();
    EXPECT_EQ(directories.grab().toImage(), marked);
}

TEST_F(Browser, TheWheelOverAControlWithoutTheFocusMovesNothing)
{
    for (int i = 0; i < 40; ++i) ::mkdir(dir.file("d" + std::to_string(i)).c_str(), 0755);
    directories.setDirectory(dir.path());
    QCoreApplication::processEvents();  // the view lays the rows out
    drive.setDrive(dir.path());         // two more entries, so that the wheel has somewhere to go
    drive.setDrive(dir.file("sub"));
    drive.setDrive(dir.path());
    QScrollBar* bar = directories.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int scrolled = bar->value();
    files.setFocus();

    test::turnWheel(&drive, drive.rect().center(), -1);
    test::turnWheel(&drive, drive.rect().center(), 3);
    test::turnWheel(directories.viewport(), directories.viewport()->rect().center(), -3);
    EXPECT_EQ(drive.drive(), dir.path());
    EXPECT_EQ(directories.directory(), dir.path());
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(files.hasFocus());

    // The focused drive box steps to the next entry as its Down key does and
    // moves its directory list there.
    drive.setFocus();
    test::turnWheel(&drive, drive.rect().center(), -1);
    EXPECT_EQ(directories.directory(), dir.file("sub"));
    // The focused list scrolls.
    directories.setDirectory(dir.path());
    directories.setFocus();
    test::turnWheel(directories.viewport(), directories.viewport()->rect().center(), -3);
    EXPECT_GT(bar->value(), scrolled);
    EXPECT_EQ(directories.directory(), dir.path());
}

TEST_F(Browser, ALongMountPointLosesItsMiddleNotItsEnd)
{
    const std::string mountPoint = "/media/someone/A stick with a long label/Holiday pictures of the summer";
    drive.setDrive(mountPoint);
    const QString shown = drive.shownText();
    EXPECT_LT(shown.size(), QString::fromStdString(mountPoint).size());
    EXPECT_TRUE(shown.startsWith("/media/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("summer")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(drive.drive(), mountPoint);  // the box's value is whole

    // What the box draws is that text, where a plain box would cut the end.
    auto drawn = [&](const QString& text) {
        QComboBox plain(&window);
        plain.setGeometry(drive.geometry());
        plain.addItem(text);
        plain.show();
        return plain.grab().toImage();
    };
    drive.clearFocus();
    const QImage ours = drive.grab().toImage();
    EXPECT_EQ(ours, drawn(shown));
    EXPECT_NE(ours, drawn(QString::fromStdString(mountPoint)));
    drive.setDrive("/");
    EXPECT_EQ(drive.shownText(), "/");
}

}  // namespace
}  // namespace kelmorite::ui
