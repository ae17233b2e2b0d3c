// The window's layout: every control in its place, the frame, the focus order.
#include "platform/ui/button.h"
#include "platform/ui/directory_list_box.h"
#include "platform/ui/drive_combo_box.h"
#include "platform/ui/image_view.h"
#include "platform/ui/radio_group.h"
#include "tests/app/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>

namespace kelmorite::app {
namespace {

// Checks each control's parent, its geometry in that parent's coordinates and its caption against
// one table, then checks the single tab page, the two headings, the size group's items and the
// state the window starts in.
TEST_F(WindowTest, EveryControlStandsInItsPlaceWithItsText)
{
    open();
    TfrmKelmor& w = *window;
    struct Case {
        const char* name;
        QWidget* control;
        QWidget* parent;
        QRect geometry;
        QString text;
    };
    // Reads the caption from whichever kind of control it is given: button text (check boxes
    // included), label text or group-box title. Any other kind yields an empty string, which is
    // why the rows for lists, panels, combo boxes and images expect "".
    auto textOf = [](QWidget* c) -> QString {
        if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(c)) return g->title();
        return "";
    };
    // Each panel is its image plus a 2-pixel border: TePanelFrom is 209 wide and ImageFrom sits at
    // x 2 with width 205, so 2 + 205 + 2 = 209, and the same holds for the 143-wide panels around
    // the 139-wide images. The check boxes expect a width of 153 or 142, or their size hint if
    // that is wider, so a larger font widens the box instead of failing the row.
    const Case cases[] = {
        {"TePanelBG", w.TePanelBG, &w, {0, 0, 792, 573}, ""},
        {"TePageControl1", w.TePageControl1, w.TePanelBG, {0, 0, 792, 537}, ""},
        {"TeDriveComboBoxFrom", w.TeDriveComboBoxFrom, w.TeTabSheet1, {16, 24, 185, 19}, ""},
        {"TeDirectoryListBoxFrom", w.TeDirectoryListBoxFrom, w.TeTabSheet1, {16, 48, 185, 209}, ""},
        {"TeFileListBoxFrom", w.TeFileListBoxFrom, w.TeTabSheet1, {16, 264, 185, 233}, ""},
        {"TePanelFrom", w.TePanelFrom, w.TeTabSheet1, {208, 48, 209, 209}, ""},
        {"ImageFrom", w.ImageFrom, w.TePanelFrom, {2, 2, 205, 205}, ""},
        {"TeRadioGroupSize", w.TeRadioGroupSize, w.TeTabSheet1, {208, 264, 209, 145}, "Bitmap Resize (Width x Height)"},
        {"TeCheckBoxBG",
         w.TeCheckBoxBG,
         w.TeTabSheet1,
         {208, 444, std::max(153, w.TeCheckBoxBG->sizeHint().width()), 20},
         "With 139 x 139 Background"},
        {"TeButtonDeleteFrom", w.TeButtonDeleteFrom, w.TeTabSheet1, {208, 472, 209, 25}, "Delete Bitmap File"},
        {"TeDriveComboBoxTo", w.TeDriveComboBoxTo, w.TeTabSheet1, {440, 24, 185, 19}, ""},
        {"TeDirectoryListBoxTo", w.TeDirectoryListBoxTo, w.TeTabSheet1, {440, 48, 185, 209}, ""},
        {"TeFileListBoxTo", w.TeFileListBoxTo, w.TeTabSheet1, {440, 264, 185, 233}, ""},
        {"TePanelTo", w.TePanelTo, w.TeTabSheet1, {632, 48, 143, 143}, ""},
        {"ImageTo", w.ImageTo, w.TePanelTo, {2, 2, 139, 139}, ""},
        {"TeCheckBoxFilename",
         w.TeCheckBoxFilename,
         w.TeTabSheet1,
         {632, 204, std::max(142, w.TeCheckBoxFilename->sizeHint().width()), 20},
         "Save With Resized Name"},
        {"TeButtonSave", w.TeButtonSave, w.TeTabSheet1, {632, 232, 145, 25}, "Save Resized Bitmap"},
        {"TePanelView", w.TePanelView, w.TeTabSheet1, {632, 264, 143, 143}, ""},
        {"ImageView", w.ImageView, w.TePanelView, {2, 2, 139, 139}, ""},
        {"TeButtonDeleteTo", w.TeButtonDeleteTo, w.TeTabSheet1, {632, 472, 145, 25}, "Delete Bitmap File"},
        {"ImageBG", w.ImageBG, w.TeTabSheet1, {200, 280, 139, 139}, ""},
        {"TeButtonClose", w.TeButtonClose, w.TePanelBG, {704, 544, 75, 25}, "Close"},
    };
    for (const auto& c : cases) {
        // One loop checks every row, so the trace adds the row's name to any failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->parentWidget(), c.parent);
        EXPECT_EQ(c.control->geometry(), c.geometry);
        EXPECT_EQ(textOf(c.control), c.text);
    }
    // The page control holds one page, "Resize Bitmap", and shows it at start-up.
    EXPECT_EQ(w.TePageControl1->count(), 1);
    EXPECT_EQ(w.TePageControl1->tabText(0), "Resize Bitmap");
    EXPECT_EQ(w.TePageControl1->currentWidget(), w.TeTabSheet1);
    for (auto* label : {w.Label1, w.Label2}) {
        EXPECT_EQ(label->font().pixelSize(), 19);  // 14 points at 96 dpi
        EXPECT_TRUE(label->font().bold());
        EXPECT_TRUE(label->font().underline());
    }
    EXPECT_EQ(w.Label1->text(), "Original Bitmap");
    EXPECT_EQ(w.Label1->pos(), QPoint(208, 16));
    EXPECT_EQ(w.Label2->text(), "Resized Bitmap");
    EXPECT_EQ(w.Label2->pos(), QPoint(632, 16));
    // Each item names its grid size and then its pixel size. The loop checks all four items in
    // index order.
    const QStringList items{"1 x 1 (68 x 68)", "1 x 2 (68 x 139)", "2 x 1 (139 x 68)", "2 x 2 (139 x 139)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(qobject_cast<QAbstractButton*>(w.TeRadioGroupSize->item(i))->text(), items[i]);
    // Item 0, the 1 x 1 size, is chosen when the window opens.
    EXPECT_EQ(w.TeRadioGroupSize->itemIndex(), 0);
    EXPECT_TRUE(w.TeCheckBoxBG->isChecked());
    EXPECT_TRUE(w.TeCheckBoxFilename->isChecked());
    EXPECT_FALSE(w.TeCheckBoxBG->isTristate());
    // ImageBG lies inside the size group's area but stays hidden. It only holds the 139 by 139
    // magenta bitmap, and the bitmap's content is compared by value.
    EXPECT_FALSE(w.ImageBG->isVisible());
    EXPECT_EQ(*w.ImageBG->bitmap(), Bitmap(139, 139, kMagenta));
    EXPECT_TRUE(w.ImageFrom->empty());
    EXPECT_TRUE(w.ImageTo->empty());
    EXPECT_TRUE(w.ImageView->empty());
}

// The four lists keep all four lines of their frames at every display scale
// (run at 1.25, 1.5, 1.75 and 2 too): where a list's edge falls between two
// device pixels, a frame line drawn there is easily lost under its rows.
TEST_F(WindowTest, TheListsShowAllFourFrameLines)
{
    open();
    TfrmKelmor& w = *window;
    w.TeButtonClose->setFocus();  // no list framed by the focus
    // The grab is taken at the screen's device pixel ratio, so the image is indexed in device
    // pixels, while the list rectangles below are in logical pixels.
    const QImage shown = w.grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    auto gray = [&](int x, int y) { return qGray(shown.pixel(x, y)); };
    // Device pixels that show some of the logical pixels [from, from + 1).
    auto devicePixels = [&](int from) {
        // At ratio 1.5, logical pixel 10 covers device pixels 15 to 16, since floor(15) = 15 and
        // ceil(16.5) - 1 = 16. At ratio 1, the pair is (10, 10).
        return std::pair<int, int>{int(std::floor(from * ratio)), int(std::ceil((from + 1) * ratio)) - 1};
    };
    for (QWidget* list : std::initializer_list<QWidget*>{w.TeDirectoryListBoxFrom, w.TeFileListBoxFrom,
                                                         w.TeFileListBoxTo, w.TeDirectoryListBoxTo}) {
        // This is the list's rectangle in the window's logical coordinates. QRect's right() and
        // bottom() are the last pixel inside it, so all four lines are checked on the list's own
        // outer pixels.
        const QRect r(list->mapTo(&w, QPoint(0, 0)), list->size());
        // Used only to name the list in failure messages.
        const std::string name = list->accessibleName().toStdString();
        // Darker by far than the page and the list's own background.
        const int background = std::min(qGray(list->palette().color(QPalette::Base).rgb()),
                                        qGray(w.TeTabSheet1->palette().color(QPalette::Window).rgb()));
        // A vertical line is scanned down its column, with across as x and along as y. A
        // horizontal line swaps the two.
        auto line = [&](bool vertical, int at, const char* side) {
            const auto [first, last] = devicePixels(at);
            int missing = 0;
            // Along the middle of the side, clear of the corners.
            const int from = int(std::ceil(((vertical ? r.top() : r.left()) + 4) * ratio));
            // The 4-pixel inset at each end keeps the corners out of the scan. This is computed in
            // logical pixels and then rounded inward to device pixels.
            const int to = int(std::floor(((vertical ? r.bottom() : r.right()) - 4) * ratio));
            for (int along = from; along <= to; ++along) {
                int darkest = 255;
                // Several device pixels can show one logical pixel, so a position counts as drawn
                // if the darkest of them is dark enough.
                for (int across = first; across <= last; ++across)
                    darkest = std::min(darkest, vertical ? gray(across, along) : gray(along, across));
                // The line must be at least 40 gray levels darker than the darker of the two
                // backgrounds. For example, with a background of 240, the line needs 200 or less.
                if (darkest > background - 40) ++missing;
            }
            // Missing positions are counted over the whole side instead of stopping at the first
            // one, so the message shows how much of the line is lost.
            EXPECT_EQ(missing, 0) << name << ": the " << side << " line is missing at " << missing << " of "
                                  << to - from + 1 << " device pixels, scale " << ratio;
        };
        line(true, r.left(), "left");
        line(true, r.right(), "right");
        line(false, r.top(), "top");
        line(false, r.bottom(), "bottom");
    }
}

TEST_F(WindowTest, TheFrameIsFixedWithOnlyTheSystemMenuAndCloseBox)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Kelmorite v1.1.0.0");
    EXPECT_EQ(window->size(), QSize(792, 573));
    // A minimum size equal to the maximum size means the window cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->font().pixelSize(), 11);  // 8 points at 96 dpi
    EXPECT_FALSE(window->acceptDrops());
}

// The size group is one stop of the round, entered on its chosen item,
// whichever that is: Tab and Shift+Tab walk the whole round both ways.
class TabRound : public WindowTest, public ::testing::WithParamInterface<int> {};

// The parameter is the size item chosen before the round starts. The round must enter the group on
// that item and leave the choice as it was.
TEST_P(TabRound, VisitsTheControlsInTheDesignedOrderBothWays)
{
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TfrmKelmor& w = *window;
    const int chosen = GetParam();
    // Chosen by the keys: into the group, then Down to the item; the first
    // item is the one chosen at the start, before the focus was ever there.
    if (chosen > 0) {
        w.TePageControl1->tabBar()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), w.TeRadioGroupSize->item(0));
        for (int i = 0; i < chosen; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    ASSERT_EQ(w.TeRadioGroupSize->itemIndex(), chosen);
    // The round starts and ends on the Close button. This matches round[0], which the step
    // formulas below depend on.
    w.TeButtonClose->setFocus();

    // The size group's stop is the button of the chosen item, not the group itself.
    const std::vector<std::pair<const char*, QWidget*>> round = {{"TeButtonClose", w.TeButtonClose},
                                                                 {"tab strip", w.TePageControl1->tabBar()},
                                                                 {"TeRadioGroupSize", w.TeRadioGroupSize->item(chosen)},
                                                                 {"TeButtonDeleteFrom", w.TeButtonDeleteFrom},
                                                                 {"TeCheckBoxFilename", w.TeCheckBoxFilename},
                                                                 {"TeButtonSave", w.TeButtonSave},
                                                                 {"TeButtonDeleteTo", w.TeButtonDeleteTo},
                                                                 {"TeCheckBoxBG", w.TeCheckBoxBG},
                                                                 {"TeDriveComboBoxFrom", w.TeDriveComboBoxFrom},
                                                                 {"TeDriveComboBoxTo", w.TeDriveComboBoxTo},
                                                                 {"TeDirectoryListBoxFrom", w.TeDirectoryListBoxFrom},
                                                                 {"TeFileListBoxFrom", w.TeFileListBoxFrom},
                                                                 {"TeFileListBoxTo", w.TeFileListBoxTo},
                                                                 {"TeDirectoryListBoxTo", w.TeDirectoryListBoxTo}};
    // Returns the round name of the focused control. Other size items and any other widget get
    // their own labels, so a failure shows where the focus actually went.
    auto focused = [&]() -> std::string {
        QWidget* f = QApplication::focusWidget();
        for (const auto& [name, control] : round)
            if (control == f) return name;
        for (int i = 0; i < 4; ++i)
            if (w.TeRadioGroupSize->item(i) == f) return "size item " + std::to_string(i);
        return f == nullptr ? "nothing" : f->metaObject()->className();
    };
    const std::size_t n = round.size();
    // Going backward, step 1 moves from round[0] to round[n - 1]. With n = 14, step 14 moves from
    // round[1] back to round[0], where the forward loop then starts.
    for (std::size_t step = 1; step <= n; ++step) {
        const char* from = round[(n - step + 1) % n].first;
        const char* name = round[(n - step) % n].first;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(focused(), name) << "after Shift+Tab from " << from;
    }
    // Going forward, step k moves from round[k - 1] to round[k % n], so the last step returns to
    // the Close button.
    for (std::size_t step = 1; step <= n; ++step) {
        const char* from = round[(step - 1) % n].first;
        const char* name = round[step % n].first;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focused(), name) << "after Tab from " << from;
    }
    EXPECT_EQ(w.TeRadioGroupSize->itemIndex(), chosen);  // the round chose nothing
}

// This runs the round once for each of the four size items.
INSTANTIATE_TEST_SUITE_P(EachChosenSize, TabRound, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace kelmorite::app
