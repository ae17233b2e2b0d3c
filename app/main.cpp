// Kelmorite: start-up of the application and its one window.
#include "app/frm_Kelmor.h"
#include "app/window_dialogs.h"
#include "files/settings_location.h"
#include "platform/system/interruption.h"
#include "platform/system/standard_streams.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace {

bool hasDisplay()
{
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// "--version" and "--help" answer without a window; every other argument
// is left to Qt's own options and otherwise ignored.
const char* const kHelp =
    "usage: kelmorite [--help] [--version]\n"
    "Opens the Kelmorite window, which turns BMP pictures into tiles of 68 x 68,\n"
    "68 x 139, 139 x 68 or 139 x 139 pixels, optionally on a 139 x 139 magenta\n"
    "canvas, and saves them as BMP files; see kelmorite(1), and kelmorite-tile(1)\n"
    "for many pictures at once.\n";

bool hasArgument(int argc, char** argv, std::initializer_list<std::string_view> names)
{
    for (int i = 1; i < argc; ++i)
        for (const auto name : names)
            if (argv[i] == name) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Started with a standard descriptor closed, the first file opened would
    // get its number, and a message meant for it would go into that file.
    if (!kelmorite::holdStandardDescriptors()) return 1;
    if (hasArgument(argc, argv, {"--version", "-V"})) {
        std::printf("kelmorite %s\n", KELMORITE_VERSION);
        return 0;
    }
    if (hasArgument(argc, argv, {"--help", "-h"})) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Past a file size limit, writes fail with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ended by a signal, the program leaves no temporary file and no
    // half-written tile or settings file.
    kelmorite::installInterruptionCleanup();
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "kelmorite: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kelmorite");
    kelmorite::app::QtWindowDialogs dialogs([] { return static_cast<QWidget*>(frmKelmor); });
    const kelmorite::SettingsLocation settings = kelmorite::settingsLocation();
    auto* window = new TfrmKelmor({settings.path, &dialogs, kelmorite::DeletionSystem::real(), settings.perUser});
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QApplication::exec();
    return 0;
}
