// The radio group.
#include "platform/ui/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelmorite::ui {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch();
    keepOneTabStop();
    // A button of the group is toggled on exactly once per change of the chosen item.
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (!on) return;
        keepOneTabStop();
        if (!settingUp_) emit clicked();
    });
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    settingUp_ = true;
    if (auto* button = group_->button(index)) button->setChecked(true);
    settingUp_ = false;
}

QWidget* RadioGroup::item(int index) const { return group_->button(index); }

void RadioGroup::keepOneTabStop()
{
    // Qt takes the Tab stop off the other items only once one of them had
    // the focus; until then every item would be a stop of its own.
    const QAbstractButton* chosen = group_->checkedButton();
    const QList<QAbstractButton*> buttons = group_->buttons();
    for (QAbstractButton* button : buttons) {
        const bool stop = chosen != nullptr ? button == chosen : button == buttons.front();
        button->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

}  // namespace kelmorite::ui
