// The settings save under faults: set-up, run and checks.
#include "tests/faults/fault_settings.h"

#include "platform/system/ini_text.h"
#include "tests/faults/settings_values.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <optional>
#include <random>

#include <sys/stat.h>

namespace kelmorite::faults {
namespace {

namespace fs = std::filesystem;

// A Kelmor.ini as one grows: other sections before and after, comments, CR
// LF and LF line ends mixed, the keys with stale values (some missing), and
// sometimes no line end on the last line.
std::string settingsText(std::mt19937_64& random)
{
    const auto end = [&] { return random() % 2 == 0 ? "\r\n" : "\n"; };
    std::string window = std::string("[Window]") + end() + "Left=" + std::to_string(random() % 1000) + end() +
                         "; kept as the user left it" + end() + "Top=" + std::to_string(random() % 700) + end() + end();
    std::string setup = std::string("[Setup]") + end();
    if (random() % 4 != 0) setup += std::string("Save_With_Background=0") + end();
    setup += std::string(";Save_With_Background=1 (an old comment)") + end();
    if (random() % 4 != 0) setup += std::string("save_with_resized_name = 1") + end();
    if (random() % 4 != 0) setup += std::string("Directory_From=/home/old/from") + end();
    if (random() % 4 != 0) setup += std::string("Directory_To=/home/old/to") + end();
    std::string recent = std::string("[Recent]") + end() + "File1=/home/old/a.bmp" + end() + "File2=b.bmp";
    if (random() % 3 != 0) recent += end();
    std::string text = "; Kelmorite settings" + std::string(end());
    if (random() % 2 == 0)
        text += window + setup + end() + recent;
    else
        text += setup + window + recent;
    return text;
}

std::optional<std::string> textOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) return "(not a regular file)";
    return test::readText(path);
}

}  // namespace

void runSettings(const SeedRun& run, Findings& findings)
{
    std::mt19937_64 random(run.plan.seed * 0x9E3779B97F4A7C15ull + 2);
    const std::string work = run.directory + "/work";
    const std::string directory = work + "/settings", path = directory + "/Kelmor.ini";
    fs::create_directories(directory);
    std::optional<std::string> before;
    std::string link;
    // A quarter each: no file yet, a second hard link in another directory,
    // one beside it, the file alone.
    const auto shape = random() % 4;
    if (shape == 1) link = work + "/settings-link/Kelmor.ini";
    if (shape == 2) link = directory + "/Kelmor-copy.ini";
    if (shape != 0) {
        before = settingsText(random);
        test::writeFile(path, *before);
    }
    if (!link.empty()) {
        fs::create_directories(fs::path(link).parent_path());
        fs::create_hard_link(path, link);
    }

    // Every state a save passes through, one key at a time.
    std::vector<std::optional<std::string>> states{before};
    std::string text = before.value_or("");
    for (const auto& setting : kSavedSettings) {
        text = withIniValue(text, kSettingsSection, setting.key, setting.text);
        states.emplace_back(text);
    }

    const Launch launch =
        launchUnderFaults(run, {run.programs.settingsWriter, path}, "settings", run.plan.settingsFaults, false);
    const Ending ending = runProgram(launch);
    const std::string err = test::readText(launch.errPath);
    const bool damaged = err.find("may be damaged") != std::string::npos;

    const auto after = textOf(path);
    std::size_t state = 0;
    while (state < states.size() && states[state] != after) ++state;
    if (state == states.size() && !damaged)
        findings.add("the settings file is in no state a key-by-key save passes through",
                     after ? std::to_string(after->size()) + " bytes" : "missing");
    if (ending.status == 0) {
        if (after != states.back()) findings.add("the settings writer succeeded, but not every key is saved", "");
        if (!err.empty()) findings.add("the settings writer succeeded with an error text", err);
    } else if (ending.status == 1) {
        // The refusal, or a write whose temporary file could not be removed
        // (that file named on a line of its own), or one that says the file
        // may be damaged.
        const std::string refused = "kelmorite: Unable to write to " + path;
        const std::string stray = "The temporary file \"" + work + "/";
        const bool known = err == refused + "\n" || (err.rfind(refused + "\nThe temporary file \"", 0) == 0) ||
                           err.rfind("kelmorite: " + stray, 0) == 0;
        if (!known && !damaged) findings.add("the settings writer failed with another text", err);
    } else {
        findings.add("the settings writer " + describe(ending, launch), err.substr(0, err.find('\n')));
    }
    if (!test::readText(launch.outPath).empty()) findings.add("the settings writer printed on standard output", "");
    if (!link.empty()) {
        struct stat first {
        }, second{};
        const bool shared = ::stat(path.c_str(), &first) == 0 && ::stat(link.c_str(), &second) == 0 &&
                            first.st_ino == second.st_ino && first.st_dev == second.st_dev;
        if (!shared || textOf(link) != after)
            findings.add("the settings file's second hard link no longer shares it", link.substr(work.size() + 1));
    }
}

}  // namespace kelmorite::faults
