// Asking a window to be maximised or full screen, and watching what it does.
#pragma once

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

namespace kelmorite::app {

struct StateRequest {
    const char* name;
    std::function<void(QWidget&)> ask;
    // Asked of the native window, the state reaches the widget only the way
    // a desktop's own maximise does: from the platform (on Wayland, in the
    // compositor's configure event).
    bool throughThePlatform;
};

inline std::vector<StateRequest> maximisedAndFullScreenRequests()
{
    return {
        {"native window maximised", [](QWidget& w) { w.windowHandle()->setWindowStates(Qt::WindowMaximized); }, true},
        {"native window full screen", [](QWidget& w) { w.windowHandle()->setWindowStates(Qt::WindowFullScreen); },
         true},
        {"setWindowState(Qt::WindowMaximized)", [](QWidget& w) { w.setWindowState(Qt::WindowMaximized); }, false},
        {"showMaximized", [](QWidget& w) { w.showMaximized(); }, false},
        {"showFullScreen", [](QWidget& w) { w.showFullScreen(); }, false},
    };
}

// Every state the window was put in, and every size it had, since it was watched.
class StateRecorder : public QObject {
public:
    explicit StateRecorder(QWidget& window) : window_(window) { window.installEventFilter(this); }
    ~StateRecorder() override { window_.removeEventFilter(this); }
    StateRecorder(const StateRecorder&) = delete;
    StateRecorder& operator=(const StateRecorder&) = delete;

    Qt::WindowStates states;
    QSize largest;

    void clear()
    {
        states = {};
        largest = {};
    }

    // Whether the window came back to the normal state at the size given
    // within five seconds, its native window too.
    bool settlesAt(QSize size) const
    {
        return QTest::qWaitFor(
            [&] {
                return window_.windowState() == Qt::WindowNoState &&
                       (window_.windowHandle()->windowStates() & ~Qt::WindowActive) == Qt::WindowNoState &&
                       window_.size() == size;
            },
            5000);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::WindowStateChange) states |= window_.windowState();
        if (watched == &window_ && event->type() == QEvent::Resize) largest = largest.expandedTo(window_.size());
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace kelmorite::app
