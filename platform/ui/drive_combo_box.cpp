// The drive box.
#include "platform/ui/drive_combo_box.h"

#include "platform/system/paths.h"
#include "platform/system/volumes.h"
#include "platform/ui/focus_style.h"
#include "platform/ui/shown_name.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

namespace kelmorite::ui {

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent)
{
    // The wheel never takes the focus; see wheelEvent.
    setFocusPolicy(Qt::StrongFocus);
    view()->setTextElideMode(Qt::ElideMiddle);
    // The list's current entry follows the chosen volume even while it is
    // closed, so a screen reader finds the chosen entry selected in it.
    connect(this, &QComboBox::currentIndexChanged, this,
            [this](int index) { view()->setCurrentIndex(model()->index(index, modelColumn())); });
    for (const auto& volume : mountedVolumes()) addItem(shownName(volume), QByteArray::fromStdString(volume));
    setDrive(volumeOf(currentDirectory()));
}

// Each item shows its mount point's shown name and keeps the mount point's
// bytes as its data, so that no text conversion changes it.
std::string DriveComboBox::drive() const { return currentData().toByteArray().toStdString(); }

void DriveComboBox::setDrive(const std::string& mountPoint)
{
    const QByteArray bytes = QByteArray::fromStdString(mountPoint);
    int index = findData(bytes);
    if (index < 0) {
        addItem(shownName(mountPoint), bytes);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

void DriveComboBox::wheelEvent(QWheelEvent* event)
{
    // The wheel passing over a box without the focus changes no drive; over
    // the focused box it steps through the volumes as the arrow keys do.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

QString DriveComboBox::shownText() const
{
    // The start says where the volume is, the end names it; the label is
    // drawn one pixel inside the box's text field on each side.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, field.width() - 2);
}

void DriveComboBox::paintEvent(QPaintEvent*)
{
    // As QComboBox draws itself, with the text elided in the middle; the
    // focus framed plainly (drawFocusFrame).
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    if (hasFocus()) drawFocusFrame(painter, rect(), palette());
}

}  // namespace kelmorite::ui
