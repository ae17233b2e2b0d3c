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

#include <map>

namespace kelmorite::app {
namespace {

std::string accessible(QWidget* w, QAccessible::Text kind)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face == nullptr ? "<none>" : face->text(kind).toStdString();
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
    // Focus moved by the keyboard, as a keyboard user moves it: each control
    // drawn while it has the focus and again once the Tab key took it on.
    w.TeDirectoryListBoxTo->setFocus();
    std::map<QWidget*, QImage> with, without;
    QWidget* previous = w.TeDirectoryListBoxTo;
    for (QWidget* control : visited) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control) << accessible(control, QAccessible::Name);
        with[control] = control->grab().toImage();
        without[previous] = previous->grab().toImage();
        previous = control;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    without[previous] = previous->grab().toImage();
    for (QWidget* control : visited)
        EXPECT_NE(with[control], without[control])
            << accessible(control, QAccessible::Name) << " looks the same with and without the focus";
}

}  // namespace
}  // namespace kelmorite::app
