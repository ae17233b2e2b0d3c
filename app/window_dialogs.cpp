// Message boxes on QMessageBox.
#include "app/window_dialogs.h"

#include "app/window_placement.h"
#include "platform/ui/shown_name.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

namespace kelmorite::app {
namespace {

constexpr const char* kButtonProperty = "kelmoriteButton";

QMessageBox::ButtonRole roleOf(DialogButton button)
{
    switch (button) {
    case DialogButton::Yes: return QMessageBox::YesRole;
    case DialogButton::No: return QMessageBox::NoRole;
    case DialogButton::Ok: return QMessageBox::AcceptRole;
    }
    return QMessageBox::AcceptRole;
}

// QMessageBox's label breaks lines only between words, so a long path ran
// past the box's edge. The label is made selectable, which lays its text out
// in a text document, and that document breaks between words where it can
// and inside a word too long for a line. The label sets its wrap mode again
// whenever it lays the text out anew (a resize, a new font), so the mode is
// put back each time the document's layout changes, before the text is
// measured or drawn. The text itself is not touched: it reads back as given.
void breakLongWords(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) return;
    label->setWordWrap(true);
    label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    auto* document = label->findChild<QTextDocument*>();
    if (document == nullptr) return;
    const auto keep = [document] {
        QTextOption option = document->defaultTextOption();
        if (option.wrapMode() != QTextOption::WordWrap) return;  // also when the box measures one long line
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
    };
    QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, document, keep,
                     Qt::DirectConnection);
    keep();
}

// Keeps a box centred on its screen: QMessageBox settles its size only when
// it is shown, wider for a long text than it was laid out before. A box that
// a compositor has maximised or made full screen is left where it is: a move
// then would send the box's own geometry while the compositor's state asks
// for its size, and Wayland ends a client that does so.
class KeepCentred final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QWidget*>(watched);
        const bool ownSize = (box->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
        if (event->type() == QEvent::Resize && ownSize && box->screen() != nullptr)
            box->move(centredPosition(box->screen()->availableGeometry(), box->size()));
        return false;
    }
};

}  // namespace

std::string errorBoxText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

std::unique_ptr<QMessageBox> makeErrorBox(const std::string& message, QWidget* parent)
{
    return makeDialog(
        {"Kelmorite", DialogIcon::Error, {DialogButton::Ok}, DialogButton::Ok, DialogButton::Ok, errorBoxText(message)},
        parent);
}

std::unique_ptr<QMessageBox> makeDialog(const DialogDescription& dialog, QWidget* parent, TitleBar titleBar)
{
    // A child of the window, so that desktops keep it with the window (not
    // in the task bar of its own), but centred on the screen, not the window.
    auto box = std::make_unique<QMessageBox>(parent);
    frameWindow(*box, titleBar);
    box->setWindowTitle(QString::fromStdString(dialog.title));
    box->setIcon(dialog.icon == DialogIcon::Question ? QMessageBox::Question : QMessageBox::Critical);
    // The text may hold paths of any bytes: shown readably, never as U+FFFD.
    box->setText(ui::shownMessage(dialog.text));
    box->setTextFormat(Qt::PlainText);
    breakLongWords(*box);
    for (const DialogButton button : dialog.buttons) {
        QPushButton* added = box->addButton(QString::fromStdString(buttonCaption(button)), roleOf(button));
        added->setProperty(kButtonProperty, int(button));
        if (button == dialog.defaultButton) box->setDefaultButton(added);
        if (button == dialog.cancelButton) box->setEscapeButton(added);
    }
    // The buttons in a centred row below the text.
    if (auto* row = box->findChild<QDialogButtonBox*>()) row->setCenterButtons(true);
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        box->adjustSize();
        box->move(centredPosition(screen->availableGeometry(), box->size()));
    }
    box->installEventFilter(new KeepCentred(box.get()));
    return box;
}

DialogButton answerOf(const QMessageBox& box, const DialogDescription& dialog)
{
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr || !clicked->property(kButtonProperty).isValid()) return dialog.cancelButton;
    return DialogButton(clicked->property(kButtonProperty).toInt());
}

void QtWindowDialogs::showError(const std::string& message) { makeErrorBox(message, owner_())->exec(); }

DialogButton QtWindowDialogs::show(const DialogDescription& dialog)
{
    const auto box = makeDialog(dialog, owner_());
    box->exec();
    return answerOf(*box, dialog);
}

}  // namespace kelmorite::app
