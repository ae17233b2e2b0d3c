// The texts users read for errors, whoever raised them.
#include "platform/system/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <vector>

namespace kelmorite {
namespace {

TEST(Errors, NoLibraryWordingOfAFailedAllocationOrSystemCallReachesAUser)
{
    // Code 12 is the system's out-of-memory error; every form of allocation failure below must
    // give this one text.
    const std::string outOfMemory = "System Error.  Code: 12.\nCannot allocate memory";
    EXPECT_EQ(std::string(systemError(12).what()), outOfMemory);
    EXPECT_EQ(userMessage(std::bad_alloc()), outOfMemory);
    EXPECT_EQ(userMessage(std::bad_array_new_length()), outOfMemory);
    try {
        // Reserving beyond max_size throws std::length_error rather than bad_alloc; userMessage
        // must still report it as out of memory.
        std::vector<int>().reserve(std::size_t(-1));
        ADD_FAILURE() << "reserve did not throw";
    } catch (const std::exception& e) {
        EXPECT_EQ(userMessage(e), outOfMemory) << e.what();
    }
    // The path argument stays out of the text, which comes from the error code alone.
    EXPECT_EQ(userMessage(std::filesystem::filesystem_error("x", std::make_error_code(std::errc::too_many_files_open))),
              "System Error.  Code: 24.\nToo many open files");
    EXPECT_EQ(userMessage(Error("Stream read error")), "Stream read error");
    EXPECT_EQ(userMessage(std::runtime_error("Something else")), "Something else");
}

}  // namespace
}  // namespace kelmorite
