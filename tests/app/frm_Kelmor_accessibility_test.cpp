// What a screen reader and a keyboard user get: names that tell side and
// role, and a focus that shows on every control.
#include "platform/ui/button.h"
#include "platform/ui/directory_list_box.h"
#include "platform/ui/drive_combo_box.h"
#include "platform/ui/image_view.h"
#include "platform/ui/radio_group.h"
#include "tests/app/window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <vector>

namespace kelmorite::app {
namespace {

std::string accessible(QWidget* w, QAccessible::Text kind)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face == nullptr ? "<none>" : face->text(kind).toStdString();
}

// The focus frame that a control drawn with the focus shows over its
// drawing without it: the device pixels that took the highlight colour,
// (and had another before), their bounding rectangle, how many device pixels deep each of its four
// sides is filled (the thinnest), and how far the frame's colour stands
// from what it covers (the median of the largest channel differences).
struct FocusFrame {
    QRect around;
    int thickness = 0;
    int contrast = 0;
};

FocusFrame focusFrame(const QImage& focused, const QImage& unfocused, const QColor& colour)
{
    const QImage with = focused.convertToFormat(QImage::Format_RGB32);
    const QImage without = unfocused.convertToFormat(QImage::Format_RGB32);
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
               std::abs(qBlue(a) - qBlue(b)) <= 24;
    };
    auto inFrame = [&](int x, int y) {
        return near(with.pixel(x, y), colour.rgb()) && !near(without.pixel(x, y), colour.rgb());
    };
    FocusFrame frame;
    if (with.size() != without.size()) return frame;
    std::vector<int> differences;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (inFrame(x, y)) {
                frame.around |= QRect(x, y, 1, 1);
                const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
                differences.push_back(std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}));
            }
    if (differences.empty()) return frame;
    const auto middle = differences.begin() + std::ptrdiff_t(differences.size() / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    frame.contrast = *middle;
    const QRect r = frame.around;
    // A line counts as filled where nearly all of it is (a highlighted row
    // under a list's frame changes nothing there).
    auto filled = [&](bool row, int at) {
        int count = 0;
        const int length = row ? r.width() : r.height();
        for (int along = 0; along < length; ++along)
            if (row ? inFrame(r.left() + along, at) : inFrame(at, r.top() + along)) ++count;
        return count * 10 >= length * 8;
    };
    auto depth = [&](bool row, int from, int step) {
        int n = 0;
        while (n < (row ? r.height() : r.width()) / 2 && filled(row, from + n * step)) ++n;
        return n;
    };
    frame.thickness = std::min(
        {depth(true, r.top(), 1), depth(true, r.bottom(), -1), depth(false, r.left(), 1), depth(false, r.right(), -1)});
    return frame;
}

TEST_F(WindowTest, EveryControlThatTakesTheFocusOrShowsAPictureTellsItsSideAndRole)
{
    open();
    TfrmKelmor& w = *window;
    const std::pair<QWidget*, const char*> table[] = {
        {w.TeDriveComboBoxFrom, "Source drive"},
        {w.TeDirectoryListBoxFrom, "Source directories"},
        {w.TeFileListBoxFrom, "Source files"},
        {w.ImageFrom, "Source preview"},
        {w.TeRadioGroupSize, "Tile size"},
        {w.TeRadioGroupSize->item(0), "1 x 1 (68 x 68)"},
        {w.TeRadioGroupSize->item(3), "2 x 2 (139 x 139)"},
        {w.TeCheckBoxBG, "With 139 x 139 Background"},
        {w.TeButtonDeleteFrom, "Delete source file"},
        {w.TeDriveComboBoxTo, "Target drive"},
        {w.TeDirectoryListBoxTo, "Target directories"},
        {w.TeFileListBoxTo, "Target files"},
        {w.ImageTo, "Tile preview"},
        {w.TeCheckBoxFilename, "Save With Resized Name"},
        {w.TeButtonSave, "Save Resized Bitmap"},
        {w.ImageView, "Target file view"},
        {w.TeButtonDeleteTo, "Delete target file"},
        {w.TeButtonClose, "Close"},
    };
    for (const auto& [control, name] : table) EXPECT_EQ(accessible(control, QAccessible::Name), name);
    for (QWidget* described : {static_cast<QWidget*>(w.TeButtonDeleteFrom), static_cast<QWidget*>(w.TeCheckBoxBG),
                               static_cast<QWidget*>(w.ImageTo), static_cast<QWidget*>(w.TeFileListBoxTo)})
        EXPECT_FALSE(accessible(described, QAccessible::Description).empty())
            << accessible(described, QAccessible::Name);
    // The one tab is named by its title.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(w.TePageControl1->tabBar());
    ASSERT_NE(strip, nullptr);
    ASSERT_GE(strip->childCount(), 1);
    EXPECT_EQ(strip->child(0)->text(QAccessible::Name).toStdString(), "Resize Bitmap");
}

TEST_F(WindowTest, TheFocusShowsOnEveryControlTheTabKeyVisits)
{
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TfrmKelmor& w = *window;
    const QColor highlight = w.palette().color(QPalette::Highlight);
    // At the start, before any key, the tab strip has the focus and shows it.
    ASSERT_EQ(QApplication::focusWidget(), w.TePageControl1->tabBar());
    const QImage atStart = w.TePageControl1->tabBar()->grab().toImage();
    QWidget* const visited[] = {w.TeButtonClose,
                                w.TePageControl1->tabBar(),
                                w.TeRadioGroupSize->item(0),
                                w.TeButtonDeleteFrom,
                                w.TeCheckBoxFilename,
                                w.TeButtonSave,
                                w.TeButtonDeleteTo,
                                w.TeCheckBoxBG,
                                w.TeDriveComboBoxFrom,
                                w.TeDriveComboBoxTo,
                                w.TeDirectoryListBoxFrom,
                                w.TeFileListBoxFrom,
                                w.TeFileListBoxTo,
                                w.TeDirectoryListBoxTo};
    // Each control drawn with the focus and without it. No key is pressed
    // at all: the focus shows from the start, not once a key has moved it.
    std::map<QWidget*, QImage> with, without;
    for (QWidget* control : visited) {
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), control) << accessible(control, QAccessible::Name);
        with[control] = control->grab().toImage();
        w.TeButtonClose->setFocus();
        if (control == w.TeButtonClose) w.TeButtonSave->setFocus();
        without[control] = control->grab().toImage();
    }
    auto framed = [&](QWidget* control, const QImage& focused, const char* when) {
        const FocusFrame frame = focusFrame(focused, without[control], highlight);
        const std::string name = accessible(control, QAccessible::Name) + when;
        EXPECT_GE(frame.thickness, 2) << name << ": the focus frame is not two device pixels on every side";
        EXPECT_GE(std::min(frame.around.width(), frame.around.height()), 10) << name << ": no frame around it";
        EXPECT_GE(frame.contrast, 100) << name << ": the focus frame hardly differs from what it covers";
    };
    for (QWidget* control : visited) framed(control, with[control], "");
    framed(w.TePageControl1->tabBar(), atStart, " at the start");
}

}  // namespace
}  // namespace kelmorite::app
