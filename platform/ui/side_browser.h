// The browsers of one side of the window: a drive box, a directory list and a
// file list that follow one another. The directory list leads: whenever its
// directory changes (entered by the user, or set by the program), the drive
// box shows that directory's volume and the file list lists it. A volume the
// user chooses in the drive box moves the directory list to its mount point,
// and so the file list too. Setting the drive box alone moves nothing.
#pragma once

#include "platform/ui/action_guard.h"

#include <QObject>

#include <string>

namespace kelmorite::ui {

class DriveComboBox;
class DirectoryListBox;
class FileListBox;

class SideBrowser : public QObject {
    Q_OBJECT
public:
    // Holds and wires the three controls, which their parent widget owns and
    // lays out. The guard runs the move a drive chosen by the user asks for
    // and deals with its errors ("File access denied").
    SideBrowser(ActionGuard guard, DriveComboBox* drive, DirectoryListBox* directories, FileListBox* files,
                QObject* parent = nullptr);

    DriveComboBox* drive() const { return drive_; }
    DirectoryListBox* directories() const { return directories_; }
    FileListBox* files() const { return files_; }

    // The directory the side shows.
    const std::string& directory() const;
    // Moves all three to the directory; raises "File access denied" for one
    // that cannot be entered, changing nothing.
    void setDirectory(const std::string& directory);

private:
    DriveComboBox* drive_;
    DirectoryListBox* directories_;
    FileListBox* files_;
    ActionGuard guard_;
};

}  // namespace kelmorite::ui
