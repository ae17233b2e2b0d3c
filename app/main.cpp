// Kelmorite: start-up of the application and its one window.
#include "app/frm_Kelmor.h"
#include "app/window_dialogs.h"
#include "files/settings_location.h"
#include "platform/system/errors.h"
#include "platform/system/interruption.h"
#include "platform/system/standard_streams.h"

#include <QApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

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

// "kelmorite VERSION" on the first line, then the licence, as GNU programs
// give it.
const char* const kVersion = "kelmorite " KELMORITE_VERSION
                             "\n"
                             "Copyright (C) 2026 The Kelmorite authors\n"
                             "License: Expat <https://spdx.org/licenses/MIT.html>\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

// Writes the text to standard output: 0, or 1 with one line on standard
// error when it could not be written (a full disk, a closed output).
int writeAll(const char* text)
{
    errno = 0;
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    const int error = errno;
    const std::string line =
        "kelmorite: write error" + (error != 0 ? ": " + kelmorite::systemReason(error) : std::string()) + "\n";
    std::fputs(line.c_str(), stderr);
    return 1;
}

bool hasArgument(int argc, char** argv, std::initializer_list<std::string_view> names)
{
    for (int i = 1; i < argc; ++i)
        for (const auto name : names)
            if (argv[i] == name) return true;
    return false;
}

// While Qt connects to the display, its messages are held back. When no
// platform can start, Qt writes several lines and aborts; instead the
// program says so in one line of its own and ends with status 1. Once the
// platform has started, the held messages go out as Qt would have written
// them, and Qt's own handler is back.
class DisplayConnection {
public:
    DisplayConnection() : previous_(qInstallMessageHandler(&DisplayConnection::hold)) { current_ = this; }
    ~DisplayConnection()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
        for (const Held& held : held_) {
            const QMessageLogContext context(held.file.c_str(), held.line, held.function.c_str(),
                                             held.category.c_str());
            previous_(held.type, context, held.text);
        }
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

private:
    struct Held {
        QtMsgType type;
        std::string file, function, category;
        int line;
        QString text;
    };

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        DisplayConnection& self = *current_;
        if (type == QtFatalMsg) self.fail();
        // The platforms Qt was asked for but has no plugin for, named in the line.
        const QString missing = QStringLiteral("Could not find the Qt platform plugin \"");
        if (text.startsWith(missing)) {
            const qsizetype end = text.indexOf(QLatin1Char('"'), missing.size());
            if (end > 0) self.missingPlugins_.push_back(text.mid(missing.size(), end - missing.size()).toStdString());
        }
        self.held_.push_back({type, context.file != nullptr ? context.file : "",
                              context.function != nullptr ? context.function : "",
                              context.category != nullptr ? context.category : "", context.line, text});
    }

    // "kelmorite: cannot open the window: no display could be reached
    // (WAYLAND_DISPLAY=wayland-0, DISPLAY=:0; no Qt platform plugin "wayland")"
    [[noreturn]] void fail()
    {
        if (qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS"))
            for (const Held& held : held_) std::fprintf(stderr, "%s\n", held.text.toLocal8Bit().constData());
        std::string where;
        for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
            const char* value = std::getenv(variable);
            if (value == nullptr || *value == '\0') continue;
            where += (where.empty() ? "" : ", ") + std::string(variable) + "=" + value;
        }
        for (const std::string& plugin : missingPlugins_) where += "; no Qt platform plugin \"" + plugin + "\"";
        const std::string line = "kelmorite: cannot open the window: no display could be reached (" + where + ")\n";
        std::fputs(line.c_str(), stderr);
        ::_exit(1);
    }

    static DisplayConnection* current_;
    QtMessageHandler previous_;
    std::vector<Held> held_;
    std::vector<std::string> missingPlugins_;
};

DisplayConnection* DisplayConnection::current_ = nullptr;

// The application, made with Qt's messages held while it connects.
QApplication* connectToDisplay(int& argc, char** argv)
{
    const DisplayConnection connecting;
    return new QApplication(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    // Started with a standard descriptor closed, the first file opened would
    // get its number, and a message meant for it would go into that file.
    if (!kelmorite::holdStandardDescriptors()) return 1;
    if (hasArgument(argc, argv, {"--version", "-V"})) return writeAll(kVersion);
    if (hasArgument(argc, argv, {"--help", "-h"})) return writeAll(kHelp);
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
    const std::unique_ptr<QApplication> application(connectToDisplay(argc, argv));
    QApplication::setApplicationName("Kelmorite");
    kelmorite::app::QtWindowDialogs dialogs([] { return static_cast<QWidget*>(frmKelmor); });
    const kelmorite::SettingsLocation settings = kelmorite::settingsLocation();
    auto* window = new TfrmKelmor({settings.path, &dialogs, kelmorite::DeletionSystem::real(), settings.perUser});
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QApplication::exec();
    return 0;
}
