// Unit Uni_Message.
#include "files/Uni_Message.h"

#include "platform/system/file_system.h"

#include <chrono>
#include <thread>

namespace kelmorite {

std::string buttonCaption(DialogButton button)
{
    switch (button) {
    case DialogButton::Yes: return "&Yes";
    case DialogButton::No: return "&No";
    case DialogButton::Ok: return "OK";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

DialogDescription confirmationDialog(const std::string& path)
{
    // The fields are in declaration order: title, icon, buttons, default, cancel, text.
    return {"Confirm",         DialogIcon::Question, {DialogButton::Yes, DialogButton::No},
            DialogButton::Yes, DialogButton::No,     std::string(SAreYouSureToDelete) + "\r\n" + path};
}

DialogDescription deleteDeniedDialog(const std::string& path)
{
    return {"Error",          DialogIcon::Error, {DialogButton::Ok},
            DialogButton::Ok, DialogButton::Ok,  std::string(SFileDeleteDenied) + "\r\n" + path};
}

bool confirmDeletion(Dialogs& dialogs, const std::string& path)
{
    // Closing by Esc or the close box gives "&No", the cancel button, so it refuses like any
    // button but "&Yes".
    return dialogs.show(confirmationDialog(path)) == DialogButton::Yes;
}

DeletionSystem DeletionSystem::real()
{
    // deleteFile's result is reduced to its ok flag.
    return {kelmorite::fileExists, [](const std::string& path) { return kelmorite::deleteFile(path).ok(); },
            [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

bool DeleteFileWithRetry(const std::string& path, Dialogs& dialogs, const DeletionSystem& system)
{
    // Existence is checked before each delete, so a file that is gone ends the loop. This allows
    // at most three deletes and three waits.
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        if (!system.fileExists(path)) return true;
        if (system.deleteFile(path)) return true;
        system.wait(kDeleteWaitMs);
    }
    // Another program may have deleted it during the last wait.
    if (!system.fileExists(path)) return true;
    // The pressed button is ignored; the dialog only reports the failure.
    dialogs.show(deleteDeniedDialog(path));
    return false;
}

}  // namespace kelmorite
