// The window and the Confirm dialog under a real Wayland compositor, which
// must send its maximised and full-screen states and end the connection of
// a client that answers them at another size: every request is left at the
// window's own size, the program lives on, and the window still closes and
// writes its settings.
#include "app/window_frame.h"
#include "files/settings.h"
#include "platform/ui/button.h"
#include "tests/app/window_fixture.h"
#include "tests/app/window_states.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

namespace kelmorite::app {
namespace {

QWidget* titleBar(const QWidget& window) { return window.findChild<QWidget*>("titleBar"); }

// The title bar the program draws, with the close box and the system menu
// (Close only); Qt's own, which offers minimise and maximise, is not there.
void expectDrawnTitleBar(const QWidget& window, const QString& title)
{
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint) << title.toStdString();
    const QWidget* bar = titleBar(window);
    ASSERT_NE(bar, nullptr) << title.toStdString();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, window.width(), kDrawnTitleBarHeight));
    EXPECT_EQ(bar->findChild<QLabel*>()->text(), title);
    const auto* menuButton = bar->findChild<QToolButton*>("systemMenuButton");
    ASSERT_NE(menuButton, nullptr);
    ASSERT_NE(menuButton->menu(), nullptr);
    QStringList entries;
    for (const QAction* action : menuButton->menu()->actions()) entries << action->text();
    EXPECT_EQ(entries, QStringList{"&Close"});
    EXPECT_NE(bar->findChild<QToolButton*>("closeBox"), nullptr);
}

void askEveryState(QWidget& window, QSize size)
{
    StateRecorder recorder(window);
    for (const StateRequest& request : maximisedAndFullScreenRequests()) {
        recorder.clear();
        request.ask(window);
        EXPECT_TRUE(recorder.settlesAt(size))
            << request.name << ": " << window.width() << " x " << window.height() << ", state " << window.windowState();
        // The state came from the compositor: the request was not lost on the way.
        EXPECT_TRUE(recorder.states & (Qt::WindowMaximized | Qt::WindowFullScreen)) << request.name;
    }
}

TEST_F(WindowTest, UnderACompositorTheWindowLeavesMaximisedAndFullScreenAndClosesByItsCloseButton)
{
    open();
    const QSize size = window->size();
    EXPECT_EQ(size, QSize(792, 573 + kDrawnTitleBarHeight)) << "the client area and the title bar";
    expectDrawnTitleBar(*window, window->windowTitle());
    askEveryState(*window, size);
    // The controls sit below the title bar, where they were in the client area.
    for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != titleBar(*window) && !child->isWindow()) {
            EXPECT_GE(child->y(), kDrawnTitleBarHeight);
        }
    }

    QTest::mouseClick(window->TeButtonClose, Qt::LeftButton);
    EXPECT_TRUE(window->closed());
    const std::string written = test::readText(settings);
    for (const char* key : {kBackgroundKey, kResizedNameKey, kDirectoryFromKey, kDirectoryToKey})
        EXPECT_NE(written.find(std::string(key) + "="), std::string::npos) << key << " in\n" << written;
}

TEST(WindowFrameUnderACompositor, TheConfirmDialogLeavesMaximisedAndFullScreenAndClosesByItsCloseBox)
{
    const DialogDescription confirm = confirmationDialog("/p/a.bmp");
    const auto box = makeDialog(confirm);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    expectDrawnTitleBar(*box, "Confirm");
    askEveryState(*box, box->size());
    ASSERT_TRUE(box->isVisible());
    QTest::mouseClick(titleBar(*box)->findChild<QToolButton*>("closeBox"), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(answerOf(*box, confirm), DialogButton::No);
}

}  // namespace
}  // namespace kelmorite::app
