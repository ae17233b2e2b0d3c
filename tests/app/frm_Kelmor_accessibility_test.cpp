// What a screen reader and a keyboard user get: names that tell side and
// role, values and descriptions that follow what the controls show, and a
// focus that shows on every control.
#include "platform/picture/bmp_writer.h"
#include "platform/system/file_system.h"
#include "platform/system/paths.h"
#include "platform/ui/button.h"
#include "platform/ui/directory_list_box.h"
#include "platform/ui/drive_combo_box.h"
#include "platform/ui/image_view.h"
#include "platform/ui/radio_group.h"
#include "tests/app/window_fixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <vector>

#include <sys/stat.h>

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

// The accessibility events the window raises, as a screen reader's bridge
// would get them: the kind, the control and, for a value change, the value.
struct RecordedEvent {
    QAccessible::Event type;
    QObject* object;
    QString value;
};

std::vector<RecordedEvent>& recorded()
{
    static std::vector<RecordedEvent> events;
    return events;
}

class EventRecorder {
public:
    EventRecorder()
    {
        recorded().clear();
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QString value;
            if (event->type() == QAccessible::ValueChanged)
                value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
            recorded().push_back({event->type(), event->object(), value});
        });
        // Active as when a screen reader listens: only then does Qt raise
        // events and keep its list interfaces in step with their models.
        platform()->setActive(true);
    }
    ~EventRecorder()
    {
        platform()->setActive(false);
        QAccessible::installUpdateHandler(previous_);
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // Whether the control raised the event (with the value, if given) since
    // the last clear.
    static bool raised(QObject* object, QAccessible::Event type, const QString& value = {})
    {
        return std::any_of(recorded().begin(), recorded().end(), [&](const RecordedEvent& e) {
            return e.object == object && e.type == type && (value.isEmpty() || e.value == value);
        });
    }
    static void clear() { recorded().clear(); }

private:
    static QPlatformAccessibility* platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }
    QAccessible::UpdateHandler previous_ = nullptr;
};

Bitmap picture(int w, int h)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.setPixel(x, y, rgb(std::uint8_t(x), std::uint8_t(y), 7));
    return b;
}

// A window over a source and a target directory, its events recorded.
struct ReaderTest : WindowTest {
    std::string source = dir.file("source"), target = dir.file("target");
    std::unique_ptr<EventRecorder> events;
    void SetUp() override
    {
        ::mkdir(source.c_str(), 0755);
        ::mkdir(target.c_str(), 0755);
        ::mkdir((source + "/Sub").c_str(), 0755);
        test::writeFile(source + "/Photo.bmp", encodeBmp32(picture(200, 100)));
        test::writeFile(target + "/Big.bmp", encodeBmp32(picture(300, 150)));
        test::writeFile(settings, "[Setup]\r\nDirectory_From=" + source + "\r\nDirectory_To=" + target + "\r\n");
        events = std::make_unique<EventRecorder>();
        ASSERT_TRUE(QAccessible::isActive());
        open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { events.reset(); }
    // A key pressed on the control that has the focus, after giving it the focus.
    static void key(QWidget* control, Qt::Key k)
    {
        control->setFocus();
        QTest::keyClick(control, k);
    }
};

TEST_F(ReaderTest, TheDriveBoxReadsItsVolumeAndEachEntryAsTheChoiceMoves)
{
    ui::DriveComboBox* box = window->TeDriveComboBoxFrom;
    // Two volumes at least, the box's own one chosen.
    const std::string own = box->drive();
    box->setDrive(target);
    box->setDrive(own);
    ASSERT_GE(box->count(), 2);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(face, nullptr);

    auto expectShows = [&](const std::string& volume) {
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), "Source drive");
        EXPECT_EQ(face->text(QAccessible::Value).toStdString(), volume);
        QAccessibleTextInterface* text = face->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), volume);
        ASSERT_EQ(face->childCount(), 1);
        QAccessibleInterface* list = face->child(0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(face->indexOfChild(list), 0);
        ASSERT_EQ(list->childCount(), box->count());
        for (int i = 0; i < box->count(); ++i) {
            QAccessibleInterface* entry = list->child(i);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->text(QAccessible::Name).toStdString(), box->itemText(i).toStdString());
            EXPECT_EQ(bool(entry->state().selected), box->itemText(i).toStdString() == volume)
                << box->itemText(i).toStdString();
        }
    };
    expectShows(own);

    EventRecorder::clear();
    key(box, box->currentIndex() + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
    const std::string chosen = box->drive();
    ASSERT_NE(chosen, own);
    expectShows(chosen);
    EXPECT_TRUE(EventRecorder::raised(box, QAccessible::ValueChanged, QString::fromStdString(chosen)));
}

TEST_F(ReaderTest, ThePreviewsSayWhichPictureTheyShowAndHowLarge)
{
    TfrmKelmor& w = *window;
    const std::pair<ui::ImageView*, const char*> none[] = {
        {w.ImageFrom, "No picture"}, {w.ImageTo, "No picture"}, {w.ImageView, "No picture"}};
    for (const auto& [view, text] : none) EXPECT_EQ(accessible(view, QAccessible::Description), text);

    // By keys: the first Down in each file list chooses its first picture.
    key(w.TeFileListBoxFrom, Qt::Key_Down);
    key(w.TeFileListBoxTo, Qt::Key_Down);
    const std::pair<ui::ImageView*, const char*> shown[] = {
        {w.ImageFrom, "Photo.bmp, 200 x 100 pixels"},
        {w.ImageTo, "Tile of Photo.bmp, 139 x 139 pixels"},  // on the background
        {w.ImageView, "Big.bmp, 300 x 150 pixels"},          // the whole picture, not the part in view
    };
    for (const auto& [view, text] : shown) {
        EXPECT_EQ(accessible(view, QAccessible::Description), text);
        EXPECT_TRUE(EventRecorder::raised(view, QAccessible::DescriptionChanged)) << text;
    }

    EventRecorder::clear();
    dialogs.answers = {DialogButton::Yes, DialogButton::Yes};
    key(w.TeButtonDeleteFrom, Qt::Key_Space);
    key(w.TeButtonDeleteTo, Qt::Key_Space);
    ASSERT_FALSE(fileExists(source + "/Photo.bmp"));
    ASSERT_FALSE(fileExists(target + "/Big.bmp"));
    for (const auto& [view, text] : none) {
        EXPECT_EQ(accessible(view, QAccessible::Description), text);
        EXPECT_TRUE(EventRecorder::raised(view, QAccessible::DescriptionChanged));
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(ReaderTest, DirectoryEntriesTellTheirNameLevelAndTheCurrentDirectory)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->TeDirectoryListBoxFrom);
    ASSERT_NE(list, nullptr);
    const auto path = pathFromRoot(source);
    const int sourceLevel = int(path.size());  // "/" is level 1
    std::map<std::string, std::string> described;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* entry = list->child(i);
        ASSERT_NE(entry, nullptr);
        described[entry->text(QAccessible::Name).toStdString()] = entry->text(QAccessible::Description).toStdString();
    }
    ASSERT_EQ(described.size(), path.size() + 1) << "the path and Sub, each under its name without blanks";
    EXPECT_EQ(described["/"], "level 1");
    EXPECT_EQ(described["source"], "level " + std::to_string(sourceLevel) + ", current directory");
    EXPECT_EQ(described["Sub"], "level " + std::to_string(sourceLevel + 1));
    EXPECT_EQ(std::count_if(described.begin(), described.end(),
                            [](const auto& d) { return d.second.find("current directory") != std::string::npos; }),
              1);

    // Entering Sub by keys moves the mark.
    key(window->TeDirectoryListBoxFrom, Qt::Key_End);
    key(window->TeDirectoryListBoxFrom, Qt::Key_Return);
    ASSERT_EQ(window->TeDirectoryListBoxFrom->directory(), source + "/Sub");
    QAccessibleInterface* last = list->child(list->childCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name).toStdString(), "Sub");
    EXPECT_EQ(last->text(QAccessible::Description).toStdString(),
              "level " + std::to_string(sourceLevel + 1) + ", current directory");
}

}  // namespace
}  // namespace kelmorite::app
