// A directory list: the path from "/" down to the current directory, then its
// subdirectories; a double click or Enter enters one. The current directory's
// name is bold, so it stays recognisable while another entry is highlighted.
// Each entry keeps its path as bytes and shows its name as shownName gives it;
// a screen reader gets that name without its indent, with its level and
// "current directory" in its description.
#pragma once

#include "platform/ui/action_guard.h"
#include "platform/ui/list_box_base.h"

#include <QElapsedTimer>
#include <QListWidget>

#include <functional>
#include <string>

namespace kelmorite::ui {

class DirectoryListBox : public ListBoxBase<QListWidget> {
    Q_OBJECT
public:
    // The guard runs the moves the user asks for (a double click, Enter)
    // and deals with their errors.
    explicit DirectoryListBox(ActionGuard guard, QWidget* parent = nullptr);

    // What moves along with the list (a side's drive box and file list, see
    // SideBrowser): run with the new directory after every move, and what it
    // raises reaches the caller of setDirectory.
    using Follower = std::function<void(const std::string& directory)>;
    void setFollower(Follower follower) { follower_ = std::move(follower); }

    // A full path; only the root "/" ends in "/".
    const std::string& directory() const { return directory_; }
    // Moves to the directory, then runs the follower.
    // Raises "File access denied" for a directory that cannot be entered,
    // changing nothing.
    void setDirectory(const std::string& directory);

    // Type-ahead: highlights the next entry whose shown name (without its
    // indent) starts with the text typed in quick succession.
    void keyboardSearch(const QString& search) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void enter(QListWidgetItem* item);
    void fill();

    std::string directory_;
    Follower follower_;
    ActionGuard guard_;
    QString typed_;
    QElapsedTimer typedAt_;
};

}  // namespace kelmorite::ui
