// Saves the settings into the Kelmor.ini given, as the window's close does,
// with fixed control values: the fault tests run it under the fault library.
// A failed save prints "kelmorite: TEXT" and exits 1.
#include "files/settings.h"
#include "platform/system/errors.h"
#include "tests/faults/settings_values.h"

#include <iostream>
#include <memory>

namespace {

using namespace kelmorite;

// The window's controls as a save reads them; restoring is not used.
class FixedControls final : public SettingsControls {
public:
    bool backgroundOption() const override { return faults::kSavedBackground; }
    void setBackgroundOption(bool) override {}
    bool resizedNameOption() const override { return faults::kSavedResizedName; }
    void setResizedNameOption(bool) override {}
    std::string sourceDirectory() const override { return faults::kSavedSourceDirectory; }
    void setSourceDirectory(const std::string&) override {}
    std::string targetDirectory() const override { return faults::kSavedTargetDirectory; }
    void setTargetDirectory(const std::string&) override {}
    void setSourceDrive(const std::string&) override {}
    void setTargetDrive(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fault_settings_writer PATH/Kelmor.ini\n";
        return 2;
    }
    try {
        auto settings = std::make_unique<IniFile>(argv[1]);
        saveSettings(settings, FixedControls());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kelmorite: " << userMessage(e) << '\n';
        return 1;
    }
}
