// The drive box's accessible interface.
#include "platform/ui/accessible_names.h"

#include "platform/ui/drive_combo_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace kelmorite::ui {
namespace {

// A drive box as a screen reader sees it: its name, the chosen volume as its
// value and as read-only text, and one child, the list of volumes, each
// entry named by its mount point and selected while it is the chosen one.
class AccessibleDriveBox final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleDriveBox(DriveComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && !box()->accessibleName().isEmpty()) return box()->accessibleName();
        if (kind == QAccessible::Name || kind == QAccessible::Value) return box()->currentText();
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return list() == nullptr ? 0 : 1; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? list() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && child == list() ? 0 : -1;
    }

    // The text: the chosen volume, read only, with no caret or selection.
    QString text(int startOffset, int endOffset) const override
    {
        return box()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    const DriveComboBox* box() const { return static_cast<const DriveComboBox*>(widget()); }
    QAccessibleInterface* list() const { return QAccessible::queryAccessibleInterface(box()->view()); }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* box = qobject_cast<DriveComboBox*>(object)) return new AccessibleDriveBox(box);
    return nullptr;
}

}  // namespace

void installAccessibleNames()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace kelmorite::ui
