// The frame of the program's windows: a title bar with the system menu and
// the close box only, and a size that no maximised or full-screen state keeps.
#pragma once

class QWidget;

namespace kelmorite::app {

// Who draws a window's title bar.
enum class TitleBar {
    System,  // the desktop, as the window's flags ask
    Drawn,   // the program, at the top of the window
};

// Drawn on Wayland, where Qt's own title bar offers minimise and maximise
// whatever the window's flags say; System elsewhere.
TitleBar platformTitleBar();

// The height of a drawn title bar, in device-independent pixels.
inline constexpr int kDrawnTitleBarHeight = 24;

// Frames a fixed-size top-level window (the main window, a dialog) before it
// is first shown. Its title bar offers the system menu and the close box,
// never minimise or maximise. A maximised or full-screen state that the
// desktop or a caller gives it is left at once, and a fixed-size window put
// at another size gets its own back.
//
// A drawn title bar takes the top of the window: a window with a layout gets
// that much more top margin, one without has its children moved down and
// grows by the bar's height. Its icon opens the system menu ("Close",
// Alt+F4), as a right click on the bar does; dragging the bar moves the
// window. Such a window lets the compositor size it beyond its own size: a
// Wayland compositor may maximise any window, and a window that answers a
// maximised state at another size is a protocol error that ends the program.
// So the window takes the size for a moment and then leaves the state.
void frameWindow(QWidget& window, TitleBar titleBar = platformTitleBar());

}  // namespace kelmorite::app
