// The source preview on screens of other scales. Run on four offscreen
// screens of scales 1, 1.25, 1.5 and 2 by the test WindowOnFourScreens
// (tests/app/four_screens.json); disabled in the one-screen run.
#include "platform/picture/bmp_writer.h"
#include "platform/picture/reference_decode.h"
#include "platform/ui/image_view.h"
#include "tests/app/window_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace kelmorite::app {
namespace {

// Fine detail: every drawing that is not exact at the device's pixels shows.
Bitmap detailed(int side)
{
    Bitmap b(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            b.setPixel(x, y, rgb(std::uint8_t(x * 7 + y), std::uint8_t(x ^ y), std::uint8_t(y * 3)));
    return b;
}

TEST_F(WindowTest, DISABLED_TheSourcePreviewStaysSharpOnEveryScreen)
{
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 4) << "run with -platform offscreen:configfile=four_screens.json";
    const std::string source = dir.file("source");
    ::mkdir(source.c_str(), 0755);
    const Bitmap picture = detailed(997);
    test::writeFile(source + "/Detail.bmp", encodeBmp32(picture));
    test::writeFile(settings, "[Setup]\r\nDirectory_From=" + source + "\r\n");
    open();
    clickItem(window->TeFileListBoxFrom, "Detail.bmp");
    ASSERT_FALSE(window->ImageFrom->empty());

    // The full picture drawn by a view of the same size on the same screen.
    ui::ImageView reference(ui::ImageView::Scaling::Stretch, window.get());
    reference.resize(205, 205);
    reference.setPicture(picture);
    reference.hide();
    for (QScreen* screen : screens) {
        window->windowHandle()->setScreen(screen);
        QCoreApplication::processEvents();
        ASSERT_EQ(window->ImageFrom->devicePixelRatioF(), screen->devicePixelRatio()) << screen->name().toStdString();
        EXPECT_EQ(window->ImageFrom->shownImage(), reference.shownImage())
            << "blurred on " << screen->name().toStdString();
    }
}

}  // namespace
}  // namespace kelmorite::app
