// The file list.
#include "platform/ui/file_list_box.h"

#include "platform/system/directories.h"
#include "platform/system/paths.h"
#include "platform/ui/shown_name.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kelmorite::ui {
namespace {

constexpr int kRowHeight = 13;

// The keys that move the selection; in a list with nothing selected each of
// them selects the first file.
bool isMovementKey(int key)
{
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: return true;
    default: return false;
    }
}

}  // namespace

// The names of the directory as one vector of their bytes; a row's text
// (the shown name) is made only when the view asks for it (the visible rows,
// or a type-ahead search, which so finds names by their shown text), so a
// directory of 100,000 files costs no object per file.
class FileListBox::Model final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<std::string>& names() const { return names_; }

    void setNames(std::vector<std::string> names)
    {
        beginResetModel();
        names_ = std::move(names);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(names_.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(names_.size())) return {};
        if (role == Qt::DisplayRole) return shownName(names_[std::size_t(index.row())]);
        if (role == Qt::SizeHintRole) return QSize(0, kRowHeight);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    std::vector<std::string> names_;
};

FileListBox::FileListBox(QWidget* parent, Lister lister)
    : ListBoxBase(parent), model_(new Model(this)), lister_(lister ? std::move(lister) : Lister(listBitmapFiles))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The wheel never takes the focus; see wheelEvent.
    setFocusPolicy(Qt::StrongFocus);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!rereading_ && selectionModel()->hasSelection()) emit clicked();
    });
}

FileListBox::~FileListBox() = default;

void FileListBox::setDirectory(const std::string& directory)
{
    directory_ = directory;
    reread();
}

void FileListBox::reread()
{
    rereading_ = true;
    model_->setNames(lister_(directory_));  // a reset: no selection, no current row
    rereading_ = false;
}

const std::vector<std::string>& FileListBox::names() const { return model_->names(); }

std::string FileListBox::selectedPath() const
{
    const auto selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return {};
    return joinPath(directory_, model_->names()[std::size_t(selected.front().row())]);
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && isMovementKey(event->key()) && !selectionModel()->hasSelection()) {
        // The view would move on from the row that holds the focus frame,
        // so the first key would skip the first file.
        if (model_->rowCount({}) > 0) {
            const QModelIndex first = model_->index(0);
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
            scrollTo(first);
        }
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    // A click on the selected file changes no selection but reads the file
    // again (it may have changed since). With Ctrl held, the click takes the
    // selection away instead (on release).
    const QModelIndex hit = indexAt(event->position().toPoint());
    const bool again = event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier) &&
                       hit.isValid() && selectionModel()->isSelected(hit);
    QListView::mousePressEvent(event);
    if (again && selectionModel()->isSelected(hit)) emit clicked();
}

}  // namespace kelmorite::ui
