// The main of the tests under a Wayland compositor: a QApplication on the
// platform the environment names, which must be Wayland (scripts/wayland-test
// starts a headless weston and sets it), around GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        std::fprintf(stderr, "test_wayland: runs on the wayland platform only, not on \"%s\"\n",
                     qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
