// Every text of the window shows whole in the bounds its control has, in the
// design's font substitute; run at display scales 1 and 2 (QT_SCALE_FACTOR).
#include "tests/app/window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>

namespace kelmorite::app {
namespace {

std::string describe(const QWidget* w, const QString& text)
{
    return (w->metaObject()->className() + QString(" \"") + text + "\"").toStdString();
}

// What a text control needs, against what it has; "" when it fits.
std::string misfit(const QWidget* w, const QString& text, int neededWidth, int neededHeight, const QRect& room)
{
    if (neededWidth <= room.width() && neededHeight <= room.height()) return "";
    return describe(w, text) + " needs " + std::to_string(neededWidth) + " x " + std::to_string(neededHeight) +
           ", has " + std::to_string(room.width()) + " x " + std::to_string(room.height());
}

std::vector<std::string> misfits(const QWidget& window)
{
    std::vector<std::string> found;
    auto add = [&](const std::string& m) {
        if (!m.empty()) found.push_back(m);
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QFontMetrics fm = w->fontMetrics();
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            // A heading's size follows its text, but not past the page's edge.
            text = label->text();
            add(misfit(w, text, label->sizeHint().width(), label->sizeHint().height(), label->rect()));
            const QWidget* page = w->parentWidget();
            if (w->geometry().left() + label->sizeHint().width() > page->width())
                add(describe(w, text) + " runs past the page's edge");
        } else if (qobject_cast<const QCheckBox*>(w) != nullptr || qobject_cast<const QRadioButton*>(w) != nullptr) {
            // Box or circle, spacing and caption, as the style lays them out.
            text = static_cast<const QAbstractButton*>(w)->text();
            add(misfit(w, text, w->sizeHint().width(), fm.height(), w->rect()));
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            // The caption inside the frame and margins (the style's minimum
            // width for an empty-looking button is not a need of the text).
            text = button->text();
            const int margins = 2 * (w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                                     w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w));
            add(misfit(w, text, fm.horizontalAdvance(text) + margins, fm.height() + 4, w->rect()));
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            text = group->title();
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = text;
            option.subControls = QStyle::SC_GroupBoxLabel;
            option.textAlignment = group->alignment();
            const QRect title =
                w->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            add(misfit(w, text, title.left() + fm.horizontalAdvance(text), fm.height(), w->rect()));
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                text = tabs->tabText(i);
                add(misfit(w, text, fm.horizontalAdvance(text), fm.height(), tabs->tabRect(i)));
                if (tabs->tabRect(i).right() >= tabs->width()) add(describe(w, text) + " runs past the tab strip");
            }
            continue;
        } else {
            continue;
        }
        // And the control itself lies inside its parent.
        if (!w->parentWidget()->rect().contains(w->geometry())) add(describe(w, text) + " lies outside its parent");
    }
    return found;
}

TEST_F(WindowTest, EveryTextShowsWholeInTheDesignsFontSubstitute)
{
    open();
    EXPECT_EQ(misfits(*window), std::vector<std::string>{}) << "at scale " << window->devicePixelRatioF();
    // The substitute is the one asked for, at the design's character heights.
    EXPECT_EQ(QFontInfo(window->font()).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(window->font().pixelSize(), 11);
    EXPECT_EQ(window->Label2->font().pixelSize(), 19);
    EXPECT_TRUE(window->Label2->font().bold() && window->Label2->font().underline());
    EXPECT_EQ(window->Label2->text(), "Resized Bitmap");
}

}  // namespace
}  // namespace kelmorite::app
