// The frames of the window and its dialogs: the system menu and close only,
// no maximised or full-screen state kept, and the title bar the program
// draws where the platform's would offer more (Wayland).
#include "app/window_frame.h"

#include "platform/ui/button.h"
#include "tests/app/window_fixture.h"
#include "tests/app/window_states.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace kelmorite::app {
namespace {

// Passes only when the system menu and close hints are set and the minimise, maximise and
// frameless hints are all clear; `what` names the window in each failure, and a window framed with
// a drawn title bar fails the last check by design.
void expectSystemMenuAndCloseOnly(const QWidget& window, const std::string& what)
{
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint) << what;
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << what;
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << what;
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << what;
    EXPECT_FALSE(flags & Qt::FramelessWindowHint) << what;
}

// Returns the first button whose caption matches exactly, mnemonic ampersand included (so "&No",
// not "No"), or nullptr when none matches or the match is not a QPushButton.
QPushButton* buttonCaptioned(const QMessageBox& box, const QString& caption)
{
    for (auto* button : box.buttons())
        if (button->text() == caption) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

TEST_F(WindowTest, TheWindowLeavesEveryMaximisedOrFullScreenStateAtItsSizeAndStillCloses)
{
    open();
    expectSystemMenuAndCloseOnly(*window, "window");
    const QSize size(792, 573);
    ASSERT_EQ(window->size(), size);
    StateRecorder recorder(*window);
    // Each request starts from a cleared recorder, so the states and sizes checked below come from
    // that request alone.
    for (const StateRequest& request : maximisedAndFullScreenRequests()) {
        recorder.clear();
        request.ask(*window);
        EXPECT_TRUE(recorder.settlesAt(size)) << request.name << ": " << window->size().width() << " x "
                                              << window->size().height() << ", state " << window->windowState();
        // Settling at the old size proves nothing unless the request was taken, so some maximised
        // or full-screen state must have been recorded.
        EXPECT_TRUE(recorder.states & (Qt::WindowMaximized | Qt::WindowFullScreen)) << request.name;
    }
    // Closing by the button after all the state changes still writes the settings file, which is
    // how the close is seen to have run fully.
    QTest::mouseClick(window->TeButtonClose, Qt::LeftButton);
    EXPECT_TRUE(window->closed());
    EXPECT_NE(test::readText(settings).find("Directory_To="), std::string::npos);
}

TEST(WindowFrame, ADialogOffersTheSystemMenuAndCloseOnlyAndLeavesEveryMaximisedOrFullScreenState)
{
    const DialogDescription confirm = confirmationDialog("/p/a.bmp");
    expectSystemMenuAndCloseOnly(*makeErrorBox("Stream read error"), "error box");
    const auto box = makeDialog(confirm);
    expectSystemMenuAndCloseOnly(*box, "confirmation");
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QSize size = box->size();
    StateRecorder recorder(*box);
    // The recorder is not cleared here, so states gather over all requests and only the settling
    // after each one is checked.
    for (const StateRequest& request : maximisedAndFullScreenRequests()) {
        request.ask(*box);
        EXPECT_TRUE(recorder.settlesAt(size)) << request.name;
    }
    // Clicking No both hides the box and makes answerOf report No.
    QTest::mouseClick(buttonCaptioned(*box, "&No"), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(answerOf(*box, confirm), DialogButton::No);
}

// A fixed-size window laid out by hand, as the main window is.
struct HandLaidWindow : QWidget {
    // Placed by hand at the window's full 200 x 100, so a drawn title bar must move it down rather
    // than overlap it.
    QLabel* content = new QLabel("content", this);
    // Counts closeEvent calls, so each way of closing can be told apart from a plain hide.
    int closes = 0;
    HandLaidWindow()
    {
        setWindowTitle("Kelmorite v1");
        content->setGeometry(0, 0, 200, 100);
        setFixedSize(200, 100);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Counted before the base call, which lets the close go on.
        ++closes;
        QWidget::closeEvent(event);
    }
};

QToolButton* titleBarButton(const QWidget& window, const char* name)
{
    // Looks the button up by object name inside the child named "titleBar", which exists only
    // after frameWindow with TitleBar::Drawn.
    return window.findChild<QWidget*>("titleBar")->findChild<QToolButton*>(name);
}

TEST(WindowFrame, ADrawnTitleBarTakesTheTopAndOffersTheSystemMenuAndCloseOnly)
{
    HandLaidWindow window;
    frameWindow(window, TitleBar::Drawn);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint) << "no title bar of the platform's";
    // The fixed size grows by the bar: 200 x 100 becomes 200 x (100 + kDrawnTitleBarHeight), and
    // the content moves down by the same height.
    EXPECT_EQ(window.minimumSize(), QSize(200, 100 + kDrawnTitleBarHeight));
    EXPECT_EQ(window.maximumSize(), window.minimumSize());
    EXPECT_EQ(window.content->geometry(), QRect(0, kDrawnTitleBarHeight, 200, 100));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto* bar = window.findChild<QWidget*>("titleBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 200, kDrawnTitleBarHeight));
    EXPECT_EQ(bar->findChild<QLabel*>()->text(), "Kelmorite v1");
    // The bar's label follows titles set after framing, not only the one at framing time.
    window.setWindowTitle("Renamed");
    EXPECT_EQ(bar->findChild<QLabel*>()->text(), "Renamed");

    const QMenu* menu = titleBarButton(window, "systemMenuButton")->menu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (const QAction* action : menu->actions()) entries << action->text();
    EXPECT_EQ(entries, QStringList{"&Close"});

    // The close box and then Alt+F4 both go through closeEvent; the window is shown again between
    // them, so the count goes 1, then 2.
    QTest::mouseClick(titleBarButton(window, "closeBox"), Qt::LeftButton);
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.isVisible());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(window.closes, 2);
    EXPECT_FALSE(window.isVisible());
}

// A Wayland compositor may maximise any window and then requires it to take
// the size it gives; the drawn frame lets the native window take it, then
// leaves the state and comes back to its own size. A size the compositor
// gives in the normal state is answered with the window's own.
TEST(WindowFrame, ADrawnFrameLetsTheNativeWindowTakeAGivenSizeAndComesBackToItsOwn)
{
    HandLaidWindow window;
    frameWindow(window, TitleBar::Drawn);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize size = window.size();
    // The native window has no upper bound while the widget keeps its own, so a compositor can
    // impose a larger size without the window breaking its rules.
    EXPECT_EQ(window.windowHandle()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(window.windowHandle()->minimumSize(), size);
    StateRecorder recorder(window);
    window.windowHandle()->setWindowStates(Qt::WindowMaximized);
    EXPECT_TRUE(recorder.settlesAt(size));
    EXPECT_TRUE(recorder.states & Qt::WindowMaximized);
    // A largest width above the own width shows the maximised size was really taken before coming
    // back.
    EXPECT_GT(recorder.largest.width(), size.width()) << "took the maximised size for a moment";
    EXPECT_EQ(window.findChild<QWidget*>("titleBar")->width(), size.width());

    // A size given in the normal state, here 50 x 40 larger, is answered with the window's own
    // size.
    window.windowHandle()->resize(size.width() + 50, size.height() + 40);
    EXPECT_TRUE(recorder.settlesAt(size));
}

TEST(WindowFrame, ADialogWithADrawnTitleBarIsAnsweredByItsCloseBox)
{
    const DialogDescription confirm = confirmationDialog("/p/a.bmp");
    const auto box = makeDialog(confirm, nullptr, TitleBar::Drawn);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_EQ(box->findChild<QWidget*>("titleBar")->findChild<QLabel*>()->text(), "Confirm");
    // Every button lies below the drawn bar, so the bar covers none of them.
    for (const auto* button : box->buttons()) EXPECT_GE(button->mapTo(box.get(), QPoint()).y(), kDrawnTitleBarHeight);
    // The drawn close box yields the dialog's cancel answer, No.
    QTest::mouseClick(titleBarButton(*box, "closeBox"), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(answerOf(*box, confirm), DialogButton::No);
}

}  // namespace
}  // namespace kelmorite::app
