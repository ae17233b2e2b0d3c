// The browsers of a side.
#include "platform/ui/side_browser.h"

#include "platform/system/volumes.h"
#include "platform/ui/directory_list_box.h"
#include "platform/ui/drive_combo_box.h"
#include "platform/ui/file_list_box.h"

namespace kelmorite::ui {

SideBrowser::SideBrowser(ActionGuard guard, DriveComboBox* drive, DirectoryListBox* directories, FileListBox* files,
                         QObject* parent)
    : QObject(parent), drive_(drive), directories_(directories), files_(files), guard_(std::move(guard))
{
    // The others follow the directory list after it has moved; an error of
    // theirs reaches whoever moved it.
    directories_->setFollower([drive, files](const std::string& directory) {
        drive->setDrive(volumeOf(directory));
        files->setDirectory(directory);
    });
    // Only the user's choice of a volume moves the list; setDrive does not.
    connect(drive_, &QComboBox::activated, this,
            [this](int) { guard_([this] { directories_->setDirectory(drive_->drive()); }); });
}

const std::string& SideBrowser::directory() const { return directories_->directory(); }

void SideBrowser::setDirectory(const std::string& directory) { directories_->setDirectory(directory); }

}  // namespace kelmorite::ui
