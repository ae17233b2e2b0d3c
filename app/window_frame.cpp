// Window frames: the flags, the drawn title bar and the states left at once.
#include "app/window_frame.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace kelmorite::app {
namespace {

constexpr Qt::WindowStates kLeftStates = Qt::WindowMaximized | Qt::WindowFullScreen;

bool hasFixedSize(const QWidget& window) { return window.minimumSize() == window.maximumSize(); }

// The program's own title bar: the window's icon, which opens the system
// menu, the window's title and the close box.
class DrawnTitleBar final : public QWidget {
public:
    explicit DrawnTitleBar(QWidget& window) : QWidget(&window), window_(window)
    {
        setObjectName("titleBar");
        auto* close = new QAction(QStringLiteral("&Close"), &window);
        close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
        close->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
        window.addAction(close);  // Alt+F4 while the window has the focus
        menu_ = new QMenu(this);
        menu_->setObjectName("systemMenu");
        menu_->addAction(close);

        menuButton_ = button("systemMenuButton", "System menu");
        menuButton_->setMenu(menu_);
        menuButton_->setPopupMode(QToolButton::InstantPopup);
        menuButton_->setStyleSheet("QToolButton::menu-indicator { image: none; }");
        title_ = new QLabel(this);
        title_->setAlignment(Qt::AlignCenter);
        title_->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont bold = title_->font();
        bold.setBold(true);
        title_->setFont(bold);
        auto* closeBox = button("closeBox", "Close");
        closeBox->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, closeBox));
        QObject::connect(closeBox, &QToolButton::clicked, &window, &QWidget::close);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(3, 2, 3, 3);
        row->setSpacing(4);
        row->addWidget(menuButton_);
        row->addWidget(title_, 1);
        row->addWidget(closeBox);
        follow();
    }

    // Shows the window's title and icon as they are now.
    void follow()
    {
        title_->setText(window_.windowTitle());
        menuButton_->setIcon(window_.windowIcon());
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton) {
            menu_->popup(event->globalPosition().toPoint());
        } else if (event->button() == Qt::LeftButton && window_.windowHandle() != nullptr) {
            window_.windowHandle()->startSystemMove();
        }
        event->accept();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    }

private:
    QToolButton* button(const char* name, const char* accessibleName)
    {
        auto* made = new QToolButton(this);
        made->setObjectName(name);
        made->setAccessibleName(QString::fromUtf8(accessibleName));
        made->setAutoRaise(true);
        made->setFocusPolicy(Qt::NoFocus);
        made->setFixedSize(kDrawnTitleBarHeight - 5, kDrawnTitleBarHeight - 5);
        made->setIconSize(QSize(16, 16));
        return made;
    }

    QWidget& window_;
    QMenu* menu_;
    QToolButton* menuButton_;
    QLabel* title_;
};

// Watches the window: leaves a maximised or full-screen state, gives a
// fixed-size window its size back, keeps the drawn title bar across the
// top, and lets a compositor size the window (see frameWindow).
class FrameKeeper final : public QObject {
public:
    FrameKeeper(QWidget& window, DrawnTitleBar* titleBar) : QObject(&window), window_(window), titleBar_(titleBar)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_) return false;
        switch (event->type()) {
        case QEvent::WindowStateChange:
            if (window_.windowState() & kLeftStates) QTimer::singleShot(0, this, [this] { leaveState(); });
            break;
        case QEvent::Resize:
            if (titleBar_ != nullptr) {
                titleBar_->setGeometry(0, 0, window_.width(), kDrawnTitleBarHeight);
                openMaximum();
            }
            // A size given with a maximised or full-screen state is the
            // compositor's to take back when the state ends.
            if (!inLeftState() && hasFixedSize(window_) && window_.size() != window_.maximumSize())
                QTimer::singleShot(0, this, [this] { restoreSize(); });
            break;
        case QEvent::ShowToParent:
            if (titleBar_ != nullptr) openMaximum();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
            if (titleBar_ != nullptr) titleBar_->follow();
            break;
        default: break;
        }
        return false;
    }

private:
    bool inLeftState() const
    {
        const QWindow* handle = window_.windowHandle();
        return (window_.windowState() & kLeftStates) || (handle != nullptr && (handle->windowStates() & kLeftStates));
    }

    void leaveState()
    {
        if (window_.windowState() & kLeftStates) window_.setWindowState(window_.windowState() & ~kLeftStates);
    }

    // Only in the normal state: a window the compositor holds maximised must
    // keep the size the compositor gave it.
    void restoreSize()
    {
        if (inLeftState() || (window_.windowState() & Qt::WindowMinimized) || !hasFixedSize(window_)) return;
        if (window_.size() != window_.maximumSize()) window_.resize(window_.maximumSize());
    }

    // The window's own maximum stays its size; only its native window, which
    // answers the compositor, may be sized beyond it. A fixed-size widget
    // writes its size limits to the native window when it is made and when
    // its size changes, so this follows each.
    void openMaximum()
    {
        QWindow* handle = window_.windowHandle();
        const QSize open(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (handle != nullptr && handle->maximumSize() != open) handle->setMaximumSize(open);
    }

    QWidget& window_;
    DrawnTitleBar* titleBar_;
};

// Room for the drawn title bar at the top of the window.
void makeRoom(QWidget& window, int height)
{
    if (window.layout() != nullptr) {
        QMargins margins = window.contentsMargins();
        margins.setTop(margins.top() + height);
        window.setContentsMargins(margins);
        return;
    }
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) child->move(child->x(), child->y() + height);
    const QSize size(window.width(), window.height() + height);
    if (hasFixedSize(window))
        window.setFixedSize(size);
    else
        window.resize(size);
}

}  // namespace

TitleBar platformTitleBar()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? TitleBar::Drawn : TitleBar::System;
}

void frameWindow(QWidget& window, TitleBar titleBar)
{
    const Qt::WindowType type = window.windowType() == Qt::Widget ? Qt::Window : window.windowType();
    DrawnTitleBar* drawn = nullptr;
    if (titleBar == TitleBar::Drawn) {
        // Frameless alone: with a close box hint Qt would bring its own title bar back.
        window.setWindowFlags(type | Qt::FramelessWindowHint);
        makeRoom(window, kDrawnTitleBarHeight);
        drawn = new DrawnTitleBar(window);
        drawn->setGeometry(0, 0, window.width(), kDrawnTitleBarHeight);
    } else {
        window.setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    }
    new FrameKeeper(window, drawn);  // a child of the window: goes with it
}

}  // namespace kelmorite::app
