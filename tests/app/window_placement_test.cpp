// Where the window opens: centred, its title bar and left edge on the screen.
#include "app/window_placement.h"

#include "tests/app/window_fixture.h"

#include <QScreen>

namespace kelmorite::app {
namespace {

// Each case pins the top-left corner of a 792 x 573 window; an area smaller than the window holds
// the corner at its left or top edge.
TEST(WindowPlacement, CentredButNeverPastTheAvailableAreasTopOrLeft)
{
    struct Case {
        const char* what;
        QRect available;
        QPoint expected;
    };
    const QSize window(792, 573);
    // In "too narrow only" the area is 700 wide, under 792, so x stays at its left edge 100 while
    // the 1000-high area still centres y at 213.
    for (const Case& c : {Case{"a large screen", {0, 0, 1920, 1080}, {564, 253}},
                          Case{"below a top panel", {0, 32, 1280, 992}, {244, 241}},
                          Case{"1280 x 1024 at scale 2", {0, 0, 640, 512}, {0, 0}},
                          Case{"too narrow only", {100, 0, 700, 1000}, {100, 213}},
                          Case{"a second screen on the left", {-1280, 0, 1280, 1024}, {-1035, 225}}})
        EXPECT_EQ(centredPosition(c.available, window), c.expected) << c.what;
}

TEST_F(WindowTest, OpensWithItsTopLeftInsideTheScreensAvailableArea)
{
    open();
    const QRect available = window->screen()->availableGeometry();
    // The real screen's available area depends on the machine and its scale, so the position is
    // checked against the function, not fixed numbers.
    EXPECT_EQ(window->pos(), centredPosition(available, window->size())) << "at scale " << window->devicePixelRatioF();
    EXPECT_GE(window->pos().x(), available.left());
    EXPECT_GE(window->pos().y(), available.top());
}

}  // namespace
}  // namespace kelmorite::app
