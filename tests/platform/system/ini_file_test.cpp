// The INI file on disk: reads at every call, atomic writes and their refusals.
#include "platform/system/ini_file.h"

#include "tests/support/child_process.h"
#include "tests/support/memory_limit.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;

// Returns the message of the exception that writeString throws, or "no error". Every refusal in
// these tests is checked against "Unable to write to " followed by the path.
std::string writeError(IniFile& ini, const std::string& value = "v")
{
    try {
        ini.writeString("Setup", "Key", value);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(IniFile, CreatingTouchesNothingAndEveryCallGoesToTheFile)
{
    TempDir dir;
    const std::string path = dir.file("Kelmor.ini");
    IniFile ini(path);
    EXPECT_TRUE(test::listNames(dir.path()).empty());
    // Nothing is on disk yet, so every read falls back to the default it was given.
    EXPECT_EQ(ini.readString("Setup", "Key", "default"), "default");
    EXPECT_TRUE(ini.readBool("Setup", "Save_With_Background", true));
    EXPECT_TRUE(test::listNames(dir.path()).empty());

    ini.writeBool("Setup", "Save_With_Background", false);
    // The first write creates the file, using CR LF line ends and the section and key spelled as
    // the caller gave them.
    EXPECT_EQ(test::readText(path), "[Setup]\r\nSave_With_Background=0\r\n");
    test::writeFile(path, std::string("[setup]\nsave_with_background=$10\nDir= /x \n"));  // another program's edit
    // Each read goes to the file again, so the edit is seen at once. Names match without regard to
    // case, and "$10" parses as 16, which readBool takes as true.
    EXPECT_TRUE(ini.readBool("Setup", "Save_With_Background", false));
    EXPECT_EQ(ini.readString("SETUP", "dir", ""), "/x");
    // The value "/x" is not an integer, so readInteger gives back its default of -5.
    EXPECT_EQ(ini.readInteger("Setup", "Dir", -5), -5);
}

TEST(IniFile, AWriteKeepsThePermissionBitsAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.file("Kelmor.ini");
    test::writeFile(path, std::string("[Setup]\r\nKey=old\r\n"));
    ::chmod(path.c_str(), 0640);
    IniFile ini(path);
    ini.writeString("Setup", "Key", "new");
    EXPECT_EQ(test::readText(path), "[Setup]\r\nKey=new\r\n");
    // The file keeps its 0640 mode, and only the INI file remains in the directory, so the
    // replacement leaves no temporary file behind.
    EXPECT_EQ(test::permissions(path), 0640);
    EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"Kelmor.ini"});
}

TEST(IniFile, APerUserFileMakesItsPrivateDirectoryOnTheFirstWrite)
{
    TempDir dir;
    const std::string path = dir.file("config/kelmorite/Kelmor.ini");
    // The second argument true makes each missing directory on the way be created on the first
    // write, with mode 0700. Reads still create nothing.
    IniFile ini(path, true);
    EXPECT_EQ(ini.readString("Setup", "Key", "default"), "default");
    EXPECT_TRUE(test::listNames(dir.path()).empty()) << "reading makes nothing";
    ini.writeBool("Setup", "Save_With_Background", false);
    EXPECT_EQ(test::readText(path), "[Setup]\r\nSave_With_Background=0\r\n");
    EXPECT_EQ(test::permissions(dir.file("config")), 0700);
    EXPECT_EQ(test::permissions(dir.file("config/kelmorite")), 0700);
    // Where the directory cannot be made, the write is refused as any other.
    test::writeFile(dir.file("plain"), std::string("a file"));
    // A regular file stands where the "plain" directory would have to be made, so creating the
    // directory fails and the write is refused.
    IniFile blocked(dir.file("plain/kelmorite/Kelmor.ini"), true);
    EXPECT_EQ(writeError(blocked), "Unable to write to " + dir.file("plain/kelmorite/Kelmor.ini"));
}

TEST(IniFile, ARefusedWriteNamesTheFileAndChangesNothing)
{
    TempDir dir;
    const std::string readOnly = dir.file("ro.ini");
    test::writeFile(readOnly, std::string("[Setup]\r\nKey=old\r\n"));
    ::chmod(readOnly.c_str(), 0444);  // refused also for root
    test::writeFile(dir.file("plain"), std::string("a file"));
    // "plain/x.ini": no file may be created where a file stands for the directory.
    for (const std::string& path : {readOnly, dir.file("missing/Kelmor.ini"), dir.file("plain/Kelmor.ini")}) {
        IniFile ini(path);
        EXPECT_EQ(writeError(ini), "Unable to write to " + path);
    }
    EXPECT_EQ(test::readText(readOnly), "[Setup]\r\nKey=old\r\n");
    ::chmod(readOnly.c_str(), 0644);
    // A value with a line break would forge other keys: refused, the file whole.
    IniFile forged(readOnly);
    // The file is writable again after the chmod, so this refusal comes from the value alone. The
    // fresh IniFile's successful write just below shows it.
    EXPECT_EQ(writeError(forged, "/a\r\n[Setup]\r\nSave_With_Background=0"), "Unable to write to " + readOnly);
    EXPECT_EQ(test::readText(readOnly), "[Setup]\r\nKey=old\r\n");
    IniFile again(readOnly);
    EXPECT_EQ(writeError(again), "no error");
}

// A FIFO stands at the path. Reads must not wait for a writer, the write is refused, and the FIFO
// is not replaced by a regular file.
TEST(IniFile, APipeInTheFilesPlaceGivesTheDefaultsAtOnceAndIsNotReplaced)
{
    TempDir dir;
    const std::string path = dir.file("Kelmor.ini");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // In a child with an alarm, so that a read that blocks fails the test
    // instead of hanging it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(5);
        IniFile ini(path);
        const bool defaults = ini.readBool("Setup", "Save_With_Background", true) &&
                              ini.readString("Setup", "Key", "default") == "default";
        ::_exit(defaults && writeError(ini) == "Unable to write to " + path ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "blocked or wrong result";
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(IniFile, AFullDiskLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("Kelmor.ini");
    const std::string before = "[Setup]\r\nKey=old\r\n";
    test::writeFile(path, before);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ is ignored so that passing the size limit makes write fail with an error instead
        // of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};  // a file size limit stands in for a full disk
        ::setrlimit(RLIMIT_FSIZE, &limit);
        IniFile ini(path);
        ::_exit(writeError(ini, std::string(100, 'v')) == "Unable to write to " + path ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::readText(path), before);
    EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"Kelmor.ini"});
}

// System calls that fail as a network file system may: the errors to give
// for an open of the settings file, for an open of a directory and for a lock
// (0: the system's own call).
struct Failures {
    // Zero means the real call is made. TearDown resets all three so that one test's injected
    // errors do not reach the next.
    static inline int fileOpen = 0, directoryOpen = 0, lock = 0;
    static int open(const char* path, int flags)
    {
        // The O_DIRECTORY flag tells the open of the directory, taken for the lock, apart from the
        // open of the settings file itself.
        const int error = (flags & O_DIRECTORY) != 0 ? directoryOpen : fileOpen;
        if (error == 0) return ::open(path, flags);
        errno = error;
        return -1;
    }
    static int flock(int fd, int operation)
    {
        if (lock == 0) return ::flock(fd, operation);
        errno = lock;
        return -1;
    }
};
// Passed as IniFile's third constructor argument, so its opens and locks go through Failures.
const IniFileCalls kFailingCalls{Failures::open, Failures::flock};

struct IniFileFailing : ::testing::Test {
    TempDir dir;
    std::string path = dir.file("Kelmor.ini");
    IniFile ini{path, false, kFailingCalls};
    void TearDown() override { Failures::fileOpen = Failures::directoryOpen = Failures::lock = 0; }
};

TEST_F(IniFileFailing, AFileThatIsThereButCannotBeOpenedGivesDefaultsAndIsNotRewritten)
{
    const std::string stored = "[Other]\r\nKept=1\r\n[Setup]\r\nKey=old\r\n";
    // ENOENT from the open while the file is there: a network file system's
    // passing fault, not an absent file.
    for (const int error : {ENOENT, EIO, EACCES}) {
        test::writeFile(path, stored);
        Failures::fileOpen = error;
        EXPECT_EQ(ini.readString("Setup", "Key", "default"), "default") << error;
        EXPECT_EQ(writeError(ini), "Unable to write to " + path) << error;
        EXPECT_EQ(test::readText(path), stored) << error;
    }
    // Absent indeed: the write makes it.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    Failures::fileOpen = ENOENT;
    // The same ENOENT now matches a file that is really absent, so the write goes ahead and
    // creates the file. Whether the file is there is therefore judged apart from the failing open.
    EXPECT_EQ(writeError(ini), "no error");
    Failures::fileOpen = 0;
    EXPECT_EQ(test::readText(path), "[Setup]\r\nKey=v\r\n");
}

TEST_F(IniFileFailing, AWriteWhoseDirectoryCannotBeLockedIsRefused)
{
    const std::string stored = "[Setup]\r\nKey=old\r\n";
    test::writeFile(path, stored);
    struct Case {
        int directoryOpen, lock;
    };
    // Two cases make the directory open fail (EIO, ENOMEM) and two make flock fail (ENOLCK, EIO).
    // Each must refuse the write and leave the text unchanged.
    for (const Case c : {Case{EIO, 0}, Case{ENOMEM, 0}, Case{0, ENOLCK}, Case{0, EIO}}) {
        Failures::directoryOpen = c.directoryOpen;
        Failures::lock = c.lock;
        EXPECT_EQ(writeError(ini), "Unable to write to " + path) << c.directoryOpen << " " << c.lock;
        EXPECT_EQ(test::readText(path), stored);
    }
}

TEST(IniFile, ADirectoryTheUserMayNotListIsWrittenWithoutTheLock)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string unlisted = dir.file("unlisted");
    // Mode 0300 gives write and search but no read, so opening the directory for the lock fails
    // with a permission error. Unlike EIO or ENOMEM in the test above, this lets the write go
    // ahead.
    ASSERT_EQ(::mkdir(unlisted.c_str(), 0300), 0);
    if (test::runningAsRoot()) {
        // Root passes permission checks, so the directory is given to the other user and the
        // closure runs as that user.
        ASSERT_EQ(::chown(unlisted.c_str(), test::kOtherUser, test::kOtherGroup), 0);
    }
    const std::string path = unlisted + "/Kelmor.ini";
    const std::string report = test::asNormalUser(test::kOtherUser, test::kOtherGroup, [&]() -> std::string {
        IniFile ini(path);
        if (auto e = writeError(ini); e != "no error") return e;
        return ini.readString("Setup", "Key", "default") == "v" ? "" : "not read back";
    });
    EXPECT_EQ(report, "");
}

// Holds the lock a write takes, from another open of the directory.
struct HeldLock {
    int fd;
    // This is a separate open of the directory. flock locks belong to open file descriptions, so
    // this lock conflicts with IniFile's own even within one process.
    explicit HeldLock(const std::string& directory) : fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY))
    {
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { ::close(fd); }
};

TEST(IniFile, AWriteWaitsForTheLockAndGivesUpWhenItIsNeverReleased)
{
    TempDir dir;
    const std::string path = dir.file("Kelmor.ini");
    test::writeFile(path, std::string("[Setup]\r\nKey=old\r\n"));
    IniFile ini(path);
    {
        // Another copy holds it a moment: the write waits, then goes on.
        auto held = std::make_unique<HeldLock>(dir.path());
        std::string whileHeld;
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            whileHeld = test::readText(path);
            held.reset();
        });
        EXPECT_EQ(writeError(ini, "new"), "no error");
        other.join();
        // The text read just before the lock was released is still the old one, so the write
        // waited rather than ignoring the lock.
        EXPECT_EQ(whileHeld, "[Setup]\r\nKey=old\r\n") << "written while another held the lock";
        EXPECT_EQ(test::readText(path), "[Setup]\r\nKey=new\r\n");
    }
    // A copy stopped while holding it: the write is refused in a bounded time.
    const HeldLock held(dir.path());
    // No one releases this lock, so writeError returning at all shows the wait is bounded. The
    // refusal leaves the previous value in place.
    EXPECT_EQ(writeError(ini, "newer"), "Unable to write to " + path);
    EXPECT_EQ(test::readText(path), "[Setup]\r\nKey=new\r\n");
}

// Each write reads, changes and replaces the whole file. Only the lock keeps one copy's
// replacement from dropping keys the other has just added, so all 120 keys and the [Other] section
// must survive.
TEST(IniFile, TwoCopiesWritingAtOnceLoseNoKey)
{
    TempDir dir;
    const std::string path = dir.file("Kelmor.ini");
    test::writeFile(path, std::string("[Other]\r\nKept=1\r\n"));
    constexpr int kWrites = 60;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t copies[2];
    for (int copy = 0; copy < 2; ++copy) {
        copies[copy] = ::fork();
        ASSERT_GE(copies[copy], 0);
        if (copies[copy] == 0) {
            ::close(start[1]);
            char go;
            (void)::read(start[0], &go, 1);  // both start when the pipe closes
            IniFile ini(path);
            try {
                for (int i = 0; i < kWrites; ++i)
                    ini.writeString("Copy" + std::to_string(copy), "Key" + std::to_string(i), "v");
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t copy : copies) {
        int status = 0;
        ASSERT_EQ(::waitpid(copy, &status, 0), copy);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write was refused";
    }
    IniFile ini(path);
    int lost = 0;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < kWrites; ++i)
            lost += ini.readString("Copy" + std::to_string(copy), "Key" + std::to_string(i), "lost") == "lost";
    EXPECT_EQ(lost, 0) << "keys lost of " << 2 * kWrites;
    EXPECT_EQ(ini.readString("Other", "Kept", "lost"), "1");
}

TEST(IniFile, AWriteThatWouldPassTheSizeCapIsRefusedAndTheFileStaysReadable)
{
    TempDir dir;
    const std::string path = dir.file("Kelmor.ini");
    const std::string head = "[Setup]\r\nKey=old\r\n";
    // A comment fills the file to one byte below the cap.
    const std::string atCapLessOne = head + ";" + std::string(kMaxIniFileSize - head.size() - 4, 'c') + "\r\n";
    ASSERT_EQ(atCapLessOne.size(), kMaxIniFileSize - 1);
    test::writeFile(path, atCapLessOne);
    IniFile ini(path);
    // "older" is two bytes longer than "old", giving cap + 1, while "oldr" gives exactly the cap.
    // A file may therefore reach the cap but not pass it.
    EXPECT_EQ(writeError(ini, "older"), "Unable to write to " + path);  // one byte over
    EXPECT_EQ(writeError(ini, "oldr"), "no error");                     // exactly the cap
    EXPECT_EQ(test::readFile(path).size(), kMaxIniFileSize);
    EXPECT_EQ(ini.readString("Setup", "Key", "default"), "oldr");
    EXPECT_EQ(writeError(ini, "olde"), "no error");
    EXPECT_EQ(writeError(ini, "old"), "no error");
    // Same-length and shorter values at the cap are accepted, and "old" brings the file back to
    // cap − 1.
    EXPECT_EQ(test::readFile(path).size(), kMaxIniFileSize - 1);
}

TEST(IniFile, AFileOfLineFeedsNearTheCapIsReadAndWrittenInASmallMultipleOfItsSize)
{
    TempDir dir;
    const std::string path = dir.file("Kelmor.ini");
    const std::string tail = "[Setup]\r\nKey=old\r\n";
    // The file is cap − 64 bytes, almost all of them empty lines. Its size is small, but its line
    // count is as large as a file this size allows.
    test::writeFile(path, std::string(kMaxIniFileSize - tail.size() - 64, '\n') + tail);
    // Six times the file for the whole test process, its libraries included:
    // a read holds the text, a write the text and the new text.
    const std::string report = test::withMemoryLimit(std::uint64_t(kMaxIniFileSize) * 6, [&]() -> std::string {
        IniFile ini(path);
        if (ini.readString("Setup", "Key", "") != "old") return "not read";
        ini.writeString("Setup", "Added", "1");
        return ini.readString("Setup", "Added", "") == "1" ? "" : "not read back";
    });
    EXPECT_EQ(report, "");
    const std::string after = test::readText(path);
    // Only the 9 bytes of "Added=1\r\n" are added. The line feeds are kept as they were, and the
    // new key follows the last line of [Setup], which ends the file.
    EXPECT_EQ(after.size(), kMaxIniFileSize - 64 + std::string("Added=1\r\n").size());
    EXPECT_TRUE(after.ends_with(tail + "Added=1\r\n"));
}

}  // namespace
}  // namespace kelmorite
