// A drive box: the machine's mounted volumes; choosing one moves the linked
// directory list to it. A mount point too long for the box loses its middle.
// Each item keeps its mount point as bytes and shows it as shownName gives it.
#pragma once

#include "platform/ui/action_guard.h"

#include <QComboBox>

#include <string>

namespace kelmorite::ui {

class DirectoryListBox;

class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    // The guard runs the moves the user asks for and deals with their errors.
    explicit DriveComboBox(ActionGuard guard, QWidget* parent = nullptr);

    void link(DirectoryListBox* directories) { directories_ = directories; }

    // The chosen volume's mount point.
    std::string drive() const;
    // Shows the volume, adding it when it was mounted since; moves nothing.
    void setDrive(const std::string& mountPoint);
    // The chosen mount point as the box shows it: whole when it fits, else
    // with its middle elided.
    QString shownText() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DirectoryListBox* directories_ = nullptr;
    ActionGuard guard_;
};

}  // namespace kelmorite::ui
