// A file list: the pictures of one directory, at most one of them selected.
// Names are kept as their bytes and shown as shownName gives them.
#pragma once

#include "platform/ui/list_box_base.h"

#include <QListView>

#include <functional>
#include <string>
#include <vector>

namespace kelmorite::ui {

class FileListBox : public ListBoxBase<QListView> {
    Q_OBJECT
public:
    // Gives the names a directory shows, in their order.
    using Lister = std::function<std::vector<std::string>(const std::string& directory)>;

    // Lists with listBitmapFiles unless given another lister.
    explicit FileListBox(QWidget* parent = nullptr, Lister lister = {});
    ~FileListBox() override;

    const std::string& directory() const { return directory_; }
    // Moves to the directory and reads it; nothing is selected afterwards.
    void setDirectory(const std::string& directory);
    // Reads the names anew; nothing is selected afterwards. Raises no click.
    void reread();
    // The list's directory, a "/" unless it ends in one, and the selected
    // name; the empty text with nothing selected.
    std::string selectedPath() const;
    // The names listed, as bytes, in their order.
    const std::vector<std::string>& names() const;

signals:
    // The user selected a file, with the mouse or the keyboard, or clicked
    // the selected one again.
    void clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class Model;
    Model* model_;
    Lister lister_;
    std::string directory_;
    bool rereading_ = false;
};

}  // namespace kelmorite::ui
