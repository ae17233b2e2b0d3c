// The directory list.
#include "platform/ui/directory_list_box.h"

#include "platform/system/directories.h"
#include "platform/system/errors.h"
#include "platform/system/paths.h"
#include "platform/ui/shown_name.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace kelmorite::ui {
namespace {

constexpr int kRowHeight = 16;
// Each entry's path, as the bytes the system gave (a QByteArray): a path
// need not be UTF-8, and no text conversion may change it.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

DirectoryListBox::DirectoryListBox(ActionGuard guard, QWidget* parent) : ListBoxBase(parent), guard_(std::move(guard))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);  // the wheel never takes the focus; see wheelEvent
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::enter);
}

void DirectoryListBox::setDirectory(const std::string& directory)
{
    if (!canEnterDirectory(directory)) throw fileAccessDenied();
    directory_ = directory;
    fill();
    if (follower_) follower_(directory_);
}

void DirectoryListBox::fill()
{
    clear();
    int depth = 0;
    QListWidgetItem* current = nullptr;
    auto add = [&](const std::string& label, const std::string& path, int indent) {
        auto* item = new QListWidgetItem(QString(qsizetype(indent) * 2, ' ') + shownName(label), this);
        item->setData(kPathRole, QByteArray::fromStdString(path));
        item->setSizeHint(QSize(0, kRowHeight));
        // A screen reader gets the name without the indent, and the level
        // ("/" is level 1) in the description.
        item->setData(Qt::AccessibleTextRole, shownName(label));
        item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("level %1").arg(indent + 1));
        return item;
    };
    for (const auto& ancestor : pathFromRoot(directory_)) {
        const auto slash = ancestor.find_last_of('/');
        current = add(ancestor == "/" ? "/" : ancestor.substr(slash + 1), ancestor, depth++);
    }
    for (const auto& name : listSubdirectories(directory_)) add(name, joinPath(directory_, name), depth);
    QFont bold;  // only the weight: the rest is the list's font
    bold.setBold(true);
    current->setFont(bold);
    current->setData(Qt::AccessibleDescriptionRole,
                     current->data(Qt::AccessibleDescriptionRole).toString() + QStringLiteral(", current directory"));
    setCurrentItem(current);
}

void DirectoryListBox::enter(QListWidgetItem* item)
{
    if (item == nullptr) return;
    const std::string path = item->data(kPathRole).toByteArray().toStdString();
    guard_([&] { setDirectory(path); });
}

// Qt's own search matches the start of an entry's text, which begins with
// the indent, so only the root could be found. The shown name never begins
// with a space (shownName escapes one), so the indent is the leading spaces.
void DirectoryListBox::keyboardSearch(const QString& search)
{
    if (count() == 0 || search.isEmpty()) return;
    const bool newSearch =
        !typedAt_.isValid() || typedAt_.restart() > QApplication::keyboardInputInterval() || typed_.isEmpty();
    typed_ = newSearch ? search : typed_ + search;
    if (!typedAt_.isValid()) typedAt_.start();
    // The same key again steps through the entries that start with it.
    const bool sameKey = typed_.count(typed_.front()) == typed_.size();
    const QString wanted = sameKey ? QString(typed_.front()) : typed_;
    const int from = std::max(currentRow(), 0) + (newSearch || sameKey ? 1 : 0);
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* candidate = item((from + i) % count());
        const QString text = candidate->text();
        qsizetype indent = 0;
        while (indent < text.size() && text[indent] == u' ') ++indent;
        if (QStringView(text).mid(indent).startsWith(wanted, Qt::CaseInsensitive)) {
            setCurrentItem(candidate);
            return;
        }
    }
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        enter(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace kelmorite::ui
