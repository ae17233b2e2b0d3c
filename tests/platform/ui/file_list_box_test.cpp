// The file list: listing, selection by mouse and keyboard, the wheel, the
// focus, re-reading.
#include "platform/ui/file_list_box.h"

#include "tests/platform/ui/user_input.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelmorite::ui {
namespace {

QStringList namesIn(const FileListBox& list)
{
    QStringList names;
    for (int row = 0; row < list.model()->rowCount(); ++row) names << list.model()->index(row, 0).data().toString();
    return names;
}

QRect rowRect(const FileListBox& list, int row) { return list.visualRect(list.model()->index(row, 0)); }

void clickRow(FileListBox& list, int row, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, rowRect(list, row).center());
}

// A file list in a window, after a button that the Tab key leaves for it.
struct Listed : ::testing::Test {
    test::TempDir dir;
    QWidget window;
    QPushButton before{"Before", &window};
    FileListBox list{&window};
    void SetUp() override
    {
        for (const char* name : {"c.Bmp", "a.bmp", "B.BMP", "d.png", ".h.bmp", "r.bmp"})
            test::writeFile(dir.file(name), std::string("x"));
        ::chmod(dir.file("r.bmp").c_str(), 0444);
        ::mkdir(dir.file("e.bmp").c_str(), 0755);
        window.resize(200, 300);
        before.setGeometry(0, 0, 185, 25);
        list.setGeometry(0, 30, 185, 233);
        list.setDirectory(dir.path());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The focus moved to the list by the Tab key, as a keyboard user moves it.
    void tabIntoList()
    {
        before.setFocus();
        QTest::keyClick(&before, Qt::Key_Tab);
        ASSERT_TRUE(list.hasFocus());
    }
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            test::writeFile(dir.file("many" + std::to_string(100 + i) + ".bmp"), std::string("x"));
        list.reread();
        QCoreApplication::processEvents();  // the view lays the rows out
    }
};

TEST_F(Listed, ShowsThePicturesSortedWithoutRegardToCaseAndNothingSelected)
{
    EXPECT_EQ(namesIn(list), (QStringList{"a.bmp", "B.BMP", "c.Bmp", "r.bmp"}));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"a.bmp", "B.BMP", "c.Bmp", "r.bmp"}));
    EXPECT_EQ(list.selectedPath(), "");
    EXPECT_EQ(rowRect(list, 0).height(), 13);
    EXPECT_EQ(rowRect(list, 3).top(), 3 * 13);
}

TEST_F(Listed, EverySelectionByTheUserRaisesOneClick)
{
    QSignalSpy clicks(&list, &FileListBox::clicked);
    clickRow(list, 1);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(list.selectedPath(), dir.file("B.BMP"));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(list.selectedPath(), dir.file("c.Bmp"));
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.selectedPath(), dir.file("a.bmp"));
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.selectedPath(), dir.file("r.bmp"));
    EXPECT_EQ(clicks.count(), 4);
    QTest::keyClick(&list, Qt::Key_End);  // no move: no click
    EXPECT_EQ(clicks.count(), 4);
    QTest::keyClicks(&list, "c");  // typing the start of a name
    EXPECT_EQ(list.selectedPath(), dir.file("c.Bmp"));
    EXPECT_EQ(clicks.count(), 5);
}

TEST_F(Listed, AClickOnTheSelectedFileRaisesTheClickAgain)
{
    QSignalSpy clicks(&list, &FileListBox::clicked);
    clickRow(list, 1);
    clickRow(list, 1);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(list.selectedPath(), dir.file("B.BMP"));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, rowRect(list, 1).center());
    EXPECT_EQ(clicks.count(), 2);
    clickRow(list, 1, Qt::ControlModifier);  // takes the selection away: nothing to read
    EXPECT_EQ(list.selectedPath(), "");
    EXPECT_EQ(clicks.count(), 2);
}

// In a list with nothing selected, the first key that moves the selection
// selects the first file, also after the focus came by the Tab key.
class FirstKey : public Listed, public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(FirstKey, SelectsTheFirstFileOnce)
{
    fill(40);  // more than a page
    tabIntoList();
    QSignalSpy clicks(&list, &FileListBox::clicked);
    QTest::keyClick(&list, GetParam());
    EXPECT_EQ(list.selectedPath(), dir.file("a.bmp"));
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(&list, Qt::Key_Down);  // from then on the keys move as usual
    EXPECT_EQ(list.selectedPath(), dir.file("B.BMP"));
    EXPECT_EQ(clicks.count(), 2);

    list.reread();  // nothing selected again
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QTest::keyClick(&list, GetParam());
    EXPECT_EQ(list.selectedPath(), dir.file("a.bmp"));
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_TRUE(list.viewport()->rect().contains(rowRect(list, 0)));  // and shows it
}

INSTANTIATE_TEST_SUITE_P(Keys, FirstKey,
                         ::testing::Values(Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown,
                                           Qt::Key_PageUp));

TEST_F(Listed, TheWheelScrollsOnlyTheListThatHasTheFocus)
{
    fill(60);
    QSignalSpy clicks(&list, &FileListBox::clicked);
    before.setFocus();
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    test::turnWheel(list.viewport(), rowRect(list, 2).center(), -2);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(before.hasFocus());  // the wheel did not take the focus either

    tabIntoList();
    test::turnWheel(list.viewport(), rowRect(list, 2).center(), -2);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(list.selectedPath(), "");  // scrolling selects nothing
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(Listed, TheFocusShowsWithoutSelectingAFile)
{
    QSignalSpy clicks(&list, &FileListBox::clicked);
    for (const std::string& directory : {dir.path(), dir.file("e.bmp")}) {  // with files and empty
        list.setDirectory(directory);
        before.setFocus();
        const QImage without = list.grab().toImage();
        tabIntoList();
        EXPECT_NE(list.grab().toImage(), without) << directory;
        EXPECT_EQ(list.selectedPath(), "");
    }
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(Listed, ReReadingRaisesNoClickAndSelectsNothing)
{
    clickRow(list, 0);
    QSignalSpy clicks(&list, &FileListBox::clicked);
    test::writeFile(dir.file("new.bmp"), std::string("x"));
    list.reread();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(list.selectedPath(), "");
    EXPECT_EQ(namesIn(list), (QStringList{"a.bmp", "B.BMP", "c.Bmp", "new.bmp", "r.bmp"}));
}

TEST(FileListBox, NamesOfAnyBytesShowApartAndAreFoundByTheirShownText)
{
    // Pairs that would look alike shown as they are: bytes that are not
    // UTF-8, a line break against the escape's own text, a right-to-left
    // override that turns "gpj.bmp" round.
    test::TempDir dir;
    for (const char* name : {"a\xff.bmp", "a\xfe.bmp", "b\n.bmp", "b\\n.bmp", "c\xe2\x80\xaegpj.bmp", "c\xc3\xa9.bmp"})
        test::writeFile(dir.file(name), std::string("x"));
    FileListBox list;
    list.resize(185, 233);
    list.setDirectory(dir.path());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QStringList shown = namesIn(list);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"a\\xFE.bmp", "a\\xFF.bmp", "b\\\\n.bmp", "b\\n.bmp", "c\\u{202E}gpj.bmp",
                                  QString::fromUtf8("c\xc3\xa9.bmp")}));

    // Typing the start of a shown name selects that file, with its bytes.
    QTest::keyClicks(&list, "a\\xff");
    EXPECT_EQ(list.selectedPath(), dir.file("a\xff.bmp"));
    QTest::qWait(QApplication::keyboardInputInterval() + 50);  // a new search
    QTest::keyClick(&list, Qt::Key_C);
    QTest::sendKeyEvent(QTest::Click, &list, Qt::Key_Eacute, QString::fromUtf8("\xc3\xa9"), Qt::NoModifier);
    EXPECT_EQ(list.selectedPath(), dir.file("c\xc3\xa9.bmp"));
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&list, "b\\\\");
    EXPECT_EQ(list.selectedPath(), dir.file("b\\n.bmp"));
}

TEST(FileListBox, TheSelectedPathAtTheRootHasOneSlash)
{
    // Whatever the root holds, a name there joins with one "/".
    FileListBox list(nullptr, [](const std::string&) { return std::vector<std::string>{"Photo.bmp"}; });
    list.resize(185, 233);
    list.setDirectory("/");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    clickRow(list, 0);
    EXPECT_EQ(list.selectedPath(), "/Photo.bmp");
}

}  // namespace
}  // namespace kelmorite::ui
