// The window's message boxes: the default error box and the deletion dialogs.
#pragma once

#include "app/window_frame.h"
#include "files/Uni_Message.h"

#include <functional>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace kelmorite::app {

// The error's text as the error box shows it: a full stop is added when the
// last character sorts after "." (a letter, a digit, a backslash).
std::string errorBoxText(const std::string& message);

// Title "Kelmorite", the stop icon, one OK button. Both kinds of box are
// children of the parent given (the window) and centred on its screen, with
// their buttons in a centred row below the text.
std::unique_ptr<QMessageBox> makeErrorBox(const std::string& message, QWidget* parent = nullptr);
// The dialog as described: title, icon, buttons with their captions, the
// default (Enter) and the escape (Esc, close box) button. Its title bar, as
// the window's, offers the system menu and the close box only.
std::unique_ptr<QMessageBox> makeDialog(const DialogDescription& dialog, QWidget* parent = nullptr,
                                        TitleBar titleBar = platformTitleBar());
// The button of the dialog that a box's clicked button stands for; the
// cancel button when none was clicked.
DialogButton answerOf(const QMessageBox& box, const DialogDescription& dialog);

// What the window shows: tests answer it, the program shows real boxes.
class WindowDialogs : public Dialogs {
public:
    virtual void showError(const std::string& message) = 0;
};

// Real message boxes, each a child of the window that owner gives at the
// moment it shows (none before the window exists).
class QtWindowDialogs final : public WindowDialogs {
public:
    explicit QtWindowDialogs(std::function<QWidget*()> owner = [] { return nullptr; }) : owner_(std::move(owner)) {}
    void showError(const std::string& message) override;
    DialogButton show(const DialogDescription& dialog) override;

private:
    std::function<QWidget*()> owner_;
};

}  // namespace kelmorite::app
