// A drive box: the machine's mounted volumes; the user's choice of one raises
// activated (SideBrowser moves the side's directory list to it). A mount
// point too long for the box loses its middle.
// Each item keeps its mount point as bytes and shows it as shownName gives it.
#pragma once

#include <QComboBox>

#include <string>

namespace kelmorite::ui {

class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    // Lists the volumes and shows the current directory's.
    explicit DriveComboBox(QWidget* parent = nullptr);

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
};

}  // namespace kelmorite::ui
