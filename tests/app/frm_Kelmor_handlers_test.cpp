// The handlers, as a person uses the window: previews, saving, viewing, deleting.
#include "platform/picture/bmp_writer.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/reference_decode.h"
#include "platform/system/file_system.h"
#include "platform/ui/button.h"
#include "platform/ui/directory_list_box.h"
#include "platform/ui/image_view.h"
#include "platform/ui/radio_group.h"
#include "tests/app/window_fixture.h"
#include "tests/support/noisy_bmp.h"
#include "tile/compose_tile.h"

#include <QApplication>
#include <QCheckBox>

#include <sys/stat.h>

namespace kelmorite::app {
namespace {

// Red is x plus the seed and green is twice y, both cut to 8 bits, and blue is the seed. Pixel (3,
// 4) with seed 1 is rgb(4, 8, 1). Two pictures of one size but different seeds differ in every
// pixel, which is how a rewritten Other.bmp (seed 50 instead of 9) is told apart.
Bitmap picture(int w, int h, std::uint8_t seed)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(std::uint8_t(x + seed), std::uint8_t(y * 2), seed));
    return b;
}

// What the source preview shows of a picture: the full decode stretched.
QImage shownStretched(const Bitmap& b)
{
    // A separate Stretch view at 205 x 205 is given the full decode. Its drawing equals the
    // window's source preview only while that preview draws at the same size and scaling.
    ui::ImageView view(ui::ImageView::Scaling::Stretch);
    view.resize(205, 205);
    view.setPicture(b);
    return view.shownImage();
}

// The settings file is written before open(), so the window starts with its source browser on the
// source directory (Other.bmp 30 x 60, Photo.bmp 200 x 100) and its target browser on the empty
// target directory.
struct Session : WindowTest {
    std::string source = dir.file("source"), target = dir.file("target");
    void SetUp() override
    {
        ::mkdir(source.c_str(), 0755);
        ::mkdir(target.c_str(), 0755);
        test::writeFile(source + "/Photo.bmp", encodeBmp32(picture(200, 100, 1)));
        test::writeFile(source + "/Other.bmp", encodeBmp32(picture(30, 60, 9)));
        test::writeFile(settings, "[Setup]\r\nDirectory_From=" + source + "\r\nDirectory_To=" + target + "\r\n");
        open();
    }
    void chooseSize(int index)
    {
        auto* item = window->TeRadioGroupSize->item(index);
        // A real mouse click, not setItemIndex, so the group raises clicked() as for a user's
        // change. Clicking the item that is already chosen raises nothing.
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    }
    void clickButton(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

TEST_F(Session, AWholeSession)
{
    TfrmKelmor& w = *window;
    clickItem(w.TeFileListBoxFrom, "Photo.bmp");
    EXPECT_EQ(w.ImageFrom->shownImage(), shownStretched(picture(200, 100, 1)));
    // The tile appears as soon as a source is selected, with the starting choices: size index 0
    // and the background on.
    EXPECT_EQ(*w.ImageTo->bitmap(), ComposeTile(picture(200, 100, 1), 0, Background::On));

    chooseSize(2);
    EXPECT_EQ(*w.ImageTo->bitmap(), ComposeTile(picture(200, 100, 1), 2, Background::On));
    clickButton(w.TeCheckBoxBG);
    EXPECT_FALSE(w.TeCheckBoxBG->isChecked());
    EXPECT_EQ(*w.ImageTo->bitmap(), ComposeTile(picture(200, 100, 1), 2, Background::Off));

    clickButton(w.TeButtonSave);
    // The saved name is the source's base name, the size's label and ".Bmp". Photo.bmp at size
    // index 2 becomes Photo_2x1.Bmp in the target directory.
    const std::string saved = target + "/Photo_2x1.Bmp";
    EXPECT_EQ(test::readFile(saved), encodeBmp32(ComposeTile(picture(200, 100, 1), 2, Background::Off)));
    EXPECT_EQ(names(w.TeFileListBoxTo), QStringList{"Photo_2x1.Bmp"});

    clickItem(w.TeFileListBoxTo, "Photo_2x1.Bmp");
    EXPECT_EQ(*w.ImageView->bitmap(), ComposeTile(picture(200, 100, 1), 2, Background::Off));
    // Viewing a target file fills only the file view; the tile preview keeps the tile it had.
    EXPECT_EQ(*w.ImageTo->bitmap(), ComposeTile(picture(200, 100, 1), 2, Background::Off));

    // One answer is queued for each dialog the handler raises; Yes confirms the delete.
    dialogs.answers = {DialogButton::Yes};
    clickButton(w.TeButtonDeleteTo);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0], confirmationDialog(saved));
    EXPECT_FALSE(fileExists(saved));
    EXPECT_TRUE(names(w.TeFileListBoxTo).isEmpty());
    EXPECT_TRUE(w.ImageView->empty());
    EXPECT_FALSE(w.ImageTo->empty());  // the other side stays
    EXPECT_TRUE(dialogs.errors.empty());
    // No retry pauses were recorded, so the delete succeeded at its first try.
    EXPECT_TRUE(waits.empty());
}

// The whole job with the keyboard alone: from the window's start, only keys
// go to the window (the Confirm box answered as the dialogs are in every
// window test).
TEST_F(Session, TheWholeJobNeedsOnlyTheKeyboard)
{
    TfrmKelmor& w = *window;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The key goes to whichever control holds the focus, as a keyboard user's keys would.
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    // Tab from wherever the focus is until it reaches the control.
    auto tabTo = [&](QWidget* control) {
        // At most 16 Tabs, so a control that the Tab round never reaches fails the test instead of
        // looping forever.
        for (int i = 0; i < 16 && QApplication::focusWidget() != control; ++i) key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control);
    };

    // Up to the parent directory and down into the source again.
    tabTo(w.TeDirectoryListBoxFrom);
    // The entry above the current directory is its parent; Return enters it, and the list then
    // shows the fixture's own directory.
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    ASSERT_EQ(w.TeDirectoryListBoxFrom->directory(), dir.path());
    // Row texts are trimmed before they are compared, since a row may carry blanks around its
    // name. The loop fails once Down stops moving the row, that is, at the last row with no
    // "source" found.
    while (w.TeDirectoryListBoxFrom->currentItem()->text().trimmed() != "source") {
        const int row = w.TeDirectoryListBoxFrom->currentRow();
        key(Qt::Key_Down);
        ASSERT_NE(w.TeDirectoryListBoxFrom->currentRow(), row) << "no directory named source";
    }
    key(Qt::Key_Return);
    ASSERT_EQ(w.TeDirectoryListBoxFrom->directory(), source);

    // The second picture; then the size 2 x 1 and no background.
    tabTo(w.TeFileListBoxFrom);
    // The files are listed by name, Other.bmp before Photo.bmp, so the second Down selects
    // Photo.bmp.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(w.TeFileListBoxFrom->selectedPath(), source + "/Photo.bmp");
    EXPECT_EQ(w.ImageFrom->shownImage(), shownStretched(picture(200, 100, 1)));
    tabTo(w.TeRadioGroupSize->item(0));
    // The arrow keys move the choice between the radio items; two Downs from item 0 choose index
    // 2.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(w.TeRadioGroupSize->itemIndex(), 2);
    tabTo(w.TeCheckBoxBG);
    key(Qt::Key_Space);
    EXPECT_FALSE(w.TeCheckBoxBG->isChecked());
    EXPECT_EQ(*w.ImageTo->bitmap(), ComposeTile(picture(200, 100, 1), 2, Background::Off));

    tabTo(w.TeButtonSave);
    key(Qt::Key_Space);
    const std::string saved = target + "/Photo_2x1.Bmp";
    EXPECT_EQ(test::readFile(saved), encodeBmp32(ComposeTile(picture(200, 100, 1), 2, Background::Off)));

    // The saved tile viewed, then deleted.
    tabTo(w.TeFileListBoxTo);
    key(Qt::Key_Down);
    EXPECT_EQ(w.TeFileListBoxTo->selectedPath(), saved);
    ASSERT_FALSE(w.ImageView->empty());
    EXPECT_EQ(*w.ImageView->bitmap(), ComposeTile(picture(200, 100, 1), 2, Background::Off));
    tabTo(w.TeButtonDeleteTo);
    dialogs.answers = {DialogButton::Yes};
    // Return presses the delete button that holds the focus.
    key(Qt::Key_Return);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0], confirmationDialog(saved));
    EXPECT_FALSE(fileExists(saved));
    EXPECT_TRUE(names(w.TeFileListBoxTo).isEmpty());
    EXPECT_TRUE(w.ImageView->empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(Session, TheFirstDownShowsTheFirstPictureAndAnotherClickReadsItAgain)
{
    TfrmKelmor& w = *window;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    w.TeDirectoryListBoxFrom->setFocus();
    QTest::keyClick(w.TeDirectoryListBoxFrom, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.TeFileListBoxFrom);
    // Tab alone gives the file list the focus without selecting a row.
    EXPECT_TRUE(w.ImageTo->empty());  // the focus alone reads nothing
    QTest::keyClick(w.TeFileListBoxFrom, Qt::Key_Down);
    EXPECT_EQ(w.TeFileListBoxFrom->selectedPath(), source + "/Other.bmp");
    EXPECT_EQ(*w.ImageTo->bitmap(), ComposeTile(picture(30, 60, 9), 0, Background::On));

    // Changed by another program, the selected picture shows anew when it is
    // clicked again.
    test::writeFile(source + "/Other.bmp", encodeBmp32(picture(30, 60, 50)));
    clickItem(w.TeFileListBoxFrom, "Other.bmp");
    EXPECT_EQ(w.ImageFrom->shownImage(), shownStretched(picture(30, 60, 50)));
    EXPECT_EQ(*w.ImageTo->bitmap(), ComposeTile(picture(30, 60, 50), 0, Background::On));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(Session, ALargeSourceShowsAndTilesAsItsFullDecodeWould)
{
    TfrmKelmor& w = *window;
    const auto bytes = test::makeNoisyBmp("rgb24_1000");
    test::writeFile(source + "/Large.bmp", bytes);
    // The list is reread because Large.bmp was written after the list was filled.
    w.TeFileListBoxFrom->reread();
    clickItem(w.TeFileListBoxFrom, "Large.bmp");
    // The window's decode of the noisy bitmap must match the reference decode pixel for pixel,
    // both in the preview and in every tile.
    const Bitmap full = referenceDecode(bytes);
    EXPECT_EQ(w.ImageFrom->shownImage(), shownStretched(full));
    // Size 0 is chosen at the start, so the order begins elsewhere. Each click then changes the
    // choice and raises clicked(); a click on the chosen item would not.
    for (const int size : {3, 1, 2, 0}) {
        chooseSize(size);
        EXPECT_EQ(*w.ImageTo->bitmap(), ComposeTile(full, size, Background::On)) << size;
    }
}

TEST_F(Session, NothingHappensWithoutAnExistingSelectedSource)
{
    TfrmKelmor& w = *window;
    // With no file selected, neither a size nor the background change builds a tile.
    chooseSize(1);
    clickButton(w.TeCheckBoxBG);
    EXPECT_TRUE(w.ImageTo->empty());

    clickItem(w.TeFileListBoxFrom, "Photo.bmp");
    const Bitmap tile = *w.ImageTo->bitmap();
    ::unlink((source + "/Photo.bmp").c_str());  // gone behind the list's back
    chooseSize(3);
    // The file has vanished, so the size change leaves the earlier tile unchanged instead of
    // clearing it or raising an error.
    EXPECT_EQ(*w.ImageTo->bitmap(), tile);

    w.TeDirectoryListBoxFrom->setDirectory(target);  // a change of directory clears the selection
    chooseSize(0);
    clickButton(w.TeCheckBoxBG);
    EXPECT_EQ(*w.ImageTo->bitmap(), tile);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(Session, LoadErrorsShowAndKeepThePreviews)
{
    TfrmKelmor& w = *window;
    clickItem(w.TeFileListBoxFrom, "Photo.bmp");
    const QImage shown = w.ImageFrom->shownImage();
    const Bitmap tile = *w.ImageTo->bitmap();
    test::writeFile(source + "/Bad.bmp", std::string("a text file that only looks like a bitmap"));
    w.TeFileListBoxFrom->reread();
    clickItem(w.TeFileListBoxFrom, "Bad.bmp");
    // The bytes are not a bitmap. The error box adds a full stop to the message, and both previews
    // keep the earlier picture.
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Bitmap image is not valid"});
    EXPECT_EQ(errorBoxText(dialogs.errors[0]), "Bitmap image is not valid.");
    EXPECT_EQ(w.ImageFrom->shownImage(), shown);
    EXPECT_EQ(*w.ImageTo->bitmap(), tile);

    test::writeFile(target + "/Broken.bmp", std::string("BM"));
    w.TeFileListBoxTo->reread();
    clickItem(w.TeFileListBoxTo, "Broken.bmp");
    // A file of just two bytes fails while being read, and the target view stays empty.
    EXPECT_EQ(dialogs.errors.back(), "Stream read error");
    EXPECT_TRUE(w.ImageView->empty());
}

// With no memory left even for the error box, the error still reaches the
// user (on the standard error output) and the window lives on.
TEST_F(Session, AnErrorThatCannotBeShownIsWrittenOutAndTheWindowLivesOn)
{
    TfrmKelmor& w = *window;
    test::writeFile(source + "/Bad.bmp", std::string("a text file that only looks like a bitmap"));
    w.TeFileListBoxFrom->reread();
    // The error box cannot be shown, so the message goes to standard error with the "kelmorite: "
    // prefix. The next click still builds a tile.
    dialogs.outOfMemory = true;
    ::testing::internal::CaptureStderr();
    clickItem(w.TeFileListBoxFrom, "Bad.bmp");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kelmorite: Bitmap image is not valid\n");
    dialogs.outOfMemory = false;
    clickItem(w.TeFileListBoxFrom, "Photo.bmp");
    EXPECT_FALSE(w.ImageTo->empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(Session, TheSaveIsNamedAfterTheTileAndRefusesToLoseFiles)
{
    TfrmKelmor& w = *window;
    clickItem(w.TeFileListBoxFrom, "Photo.bmp");
    chooseSize(1);
    // The selection moves away; the tile is still Photo's at size 1 x 2.
    w.TeDirectoryListBoxFrom->setDirectory(target);
    w.TeDirectoryListBoxFrom->setDirectory(source);
    clickButton(w.TeButtonSave);
    EXPECT_TRUE(fileExists(target + "/Photo_1x2.Bmp"));

    test::writeFile(target + "/Photo_1x2.Bmp", std::string("old"));
    ::chmod((target + "/Photo_1x2.Bmp").c_str(), 0444);
    clickButton(w.TeButtonSave);
    EXPECT_EQ(dialogs.errors.back(), "Cannot create file \"" + target + "/Photo_1x2.Bmp\". Permission denied");
    EXPECT_EQ(test::readText(target + "/Photo_1x2.Bmp"), "old");

    // Both browsers on the source directory and the plain name: the source itself.
    w.TeDirectoryListBoxTo->setDirectory(source);
    // This click drops the size label, so the tile is saved under the source's base name with
    // ".Bmp".
    clickButton(w.TeCheckBoxFilename);
    // The source is renamed to the ".Bmp" spelling, so the plain target name is exactly the
    // source's own path; the save refuses and the source's bytes stay unchanged.
    test::writeFile(source + "/Photo.Bmp", encodeBmp32(picture(200, 100, 1)));
    ::unlink((source + "/Photo.bmp").c_str());
    w.TeFileListBoxFrom->reread();
    clickItem(w.TeFileListBoxFrom, "Photo.Bmp");
    const auto before = test::readFile(source + "/Photo.Bmp");
    clickButton(w.TeButtonSave);
    EXPECT_EQ(dialogs.errors.back(),
              "Cannot create file \"" + source + "/Photo.Bmp\". The file is the tile's own source picture");
    EXPECT_EQ(test::readFile(source + "/Photo.Bmp"), before);
}

TEST_F(Session, DeletingAsksAndBearsWithARefusal)
{
    TfrmKelmor& w = *window;
    clickItem(w.TeFileListBoxFrom, "Photo.bmp");
    // No keeps the file, its selection and the tile.
    dialogs.answers = {DialogButton::No};
    clickButton(w.TeButtonDeleteFrom);
    EXPECT_TRUE(fileExists(source + "/Photo.bmp"));
    EXPECT_EQ(w.TeFileListBoxFrom->selectedPath(), source + "/Photo.bmp");
    EXPECT_FALSE(w.ImageTo->empty());

    ::chmod((source + "/Photo.bmp").c_str(), 0444);  // refused every time
    dialogs.answers = {DialogButton::Yes, DialogButton::Ok};
    clickButton(w.TeButtonDeleteFrom);
    // Three pauses of 1000 each were recorded before the refusal was shown.
    EXPECT_EQ(waits, (std::vector<int>{1000, 1000, 1000}));
    ASSERT_EQ(dialogs.dialogs.size(), 3u);
    EXPECT_EQ(dialogs.dialogs[2], deleteDeniedDialog(source + "/Photo.bmp"));
    EXPECT_EQ(names(w.TeFileListBoxFrom), (QStringList{"Other.bmp", "Photo.bmp"}));
    // Even though the delete is refused, the selection is cleared and both previews are emptied;
    // the file stays in the list.
    EXPECT_EQ(w.TeFileListBoxFrom->selectedPath(), "");
    EXPECT_TRUE(w.ImageFrom->empty());
    EXPECT_TRUE(w.ImageTo->empty());

    // With nothing selected the question has an empty second line; yes deletes nothing.
    dialogs.answers = {DialogButton::Yes};
    clickButton(w.TeButtonDeleteFrom);
    // With nothing selected the question's second line is empty, and Yes deletes nothing: both
    // files stay.
    EXPECT_EQ(dialogs.dialogs.back().text, "Are You Sure To Delete ?\r\n");
    EXPECT_EQ(names(w.TeFileListBoxFrom).size(), 2);
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace kelmorite::app
