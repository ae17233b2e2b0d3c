// The drive box's accessible interface.
#include "platform/ui/accessible_names.h"

#include "platform/ui/drive_combo_box.h"

#include <QAccessibleWidget>

namespace kelmorite::ui {
namespace {

class AccessibleDriveBox final : public QAccessibleWidget {
public:
    explicit AccessibleDriveBox(DriveComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto* box = static_cast<const DriveComboBox*>(widget());
        if (kind == QAccessible::Name && !box->accessibleName().isEmpty()) return box->accessibleName();
        if (kind == QAccessible::Name || kind == QAccessible::Value) return box->currentText();
        return QAccessibleWidget::text(kind);
    }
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
