// The memory budget shared by concurrent reads, and the readers' use of it.
#include "platform/system/memory_budget.h"

#include "platform/picture/reference_decode.h"
#include "platform/picture/sampled_picture.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/window_grids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace kelmorite {
namespace {

const std::string kNoMemory = "System Error.  Code: 12.\nCannot allocate memory";

std::string errorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Until the budget has that many requests waiting, or the flag is set (a
// request that should have waited did not).
void awaitWaiting(const MemoryBudget& budget, std::size_t count, const std::atomic<bool>& granted)
{
    while (budget.waiting() != count && !granted) std::this_thread::yield();
}

TEST(MemoryBudget, AReservationWaitsUntilAnotherHolderReleasesEnough)
{
    MemoryBudget budget(100);
    auto first = budget.reserve(60);
    auto copy = first;  // a copy holds the bytes as well
    std::atomic<bool> granted{false};
    std::thread second([&] {
        const auto token = budget.reserve(60);
        granted = true;
    });
    awaitWaiting(budget, 1, granted);
    EXPECT_FALSE(granted);
    first.reset();
    EXPECT_FALSE(granted);  // the copy still holds them
    EXPECT_EQ(budget.available(), 40u);
    copy.reset();
    second.join();
    EXPECT_TRUE(granted);
    EXPECT_EQ(budget.available(), 100u);
}

TEST(MemoryBudget, ServesRequestsInTheOrderTheyCame)
{
    // A large request waiting is not overtaken by a small one that would fit.
    MemoryBudget budget(100);
    auto held = budget.reserve(50);
    std::atomic<bool> largeGranted{false}, releaseLarge{false}, smallGranted{false};
    std::thread large([&] {
        const auto token = budget.reserve(90);
        largeGranted = true;
        while (!releaseLarge) std::this_thread::yield();
    });
    awaitWaiting(budget, 1, largeGranted);
    std::thread small([&] {
        const auto token = budget.reserve(20);
        smallGranted = true;
    });
    awaitWaiting(budget, 2, smallGranted);
    EXPECT_FALSE(smallGranted);  // 20 of the 50 free bytes would have done
    held.reset();
    while (!largeGranted) std::this_thread::yield();
    EXPECT_FALSE(smallGranted);  // now 10 are free: it waits for the large one
    releaseLarge = true;
    large.join();
    small.join();
    EXPECT_TRUE(smallGranted);
    EXPECT_EQ(budget.available(), 100u);
}

TEST(MemoryBudget, RefusesMoreThanTheWholeBudgetAtOnce)
{
    MemoryBudget budget(100);
    const auto held = budget.reserve(30);
    EXPECT_EQ(errorOf([&] { budget.reserve(101); }), kNoMemory);
    EXPECT_EQ(budget.waiting(), 0u);
    EXPECT_EQ(budget.available(), 70u);
}

TEST(MemoryBudget, TokensMayOutliveTheBudget)
{
    std::shared_ptr<const void> token;
    {
        MemoryBudget budget(10);
        token = budget.reserve(10);
    }
    token.reset();  // releases into the gone budget's state without harm
}

std::vector<std::uint8_t> picture24(int width, int height)
{
    test::BmpFixture f;
    f.width = width;
    f.height = height;
    f.pixels.assign((std::size_t(width) * 3 + 3) / 4 * 4 * std::size_t(height), 0x5A);
    return test::buildBmp(f);
}

// Records the budget's free bytes whenever the reader reads.
class WatchedSource final : public ByteSource {
public:
    WatchedSource(const std::vector<std::uint8_t>& bytes, const MemoryBudget& budget) : memory_(bytes), budget_(budget)
    {
    }
    std::uint64_t size() const override { return memory_.size(); }
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count) override
    {
        lowest = std::min(lowest, budget_.available());
        return memory_.view(offset, count);
    }
    std::uint64_t lowest = UINT64_MAX;

private:
    MemoryByteSource memory_;
    const MemoryBudget& budget_;
};

TEST(MemoryBudget, TheFullDecodeHoldsThePixelsWhileDecoding)
{
    const auto bytes = picture24(300, 200);
    const std::uint64_t pixelBytes = std::uint64_t(300) * 200 * 4;
    const std::uint64_t total = 1 << 20;
    MemoryBudget budget(total);
    WatchedSource source(bytes, budget);
    const Bitmap bitmap = referenceDecode(source, {.budget = &budget});
    EXPECT_EQ(bitmap.width(), 300);
    EXPECT_LE(source.lowest, total - pixelBytes);  // held while the pixels were read
    EXPECT_EQ(budget.available(), total);          // and given back with the bitmap

    MemoryBudget small(pixelBytes);  // the pixels alone, without the read buffer
    EXPECT_EQ(errorOf([&] { referenceDecode(bytes, {.budget = &small}); }), kNoMemory);
}

TEST(MemoryBudget, ASampledPictureHoldsItsSamplesForItsLifetime)
{
    const auto bytes = picture24(4000, 3000);  // held whole, the pixels would take 48 MB
    const std::uint64_t total = 8 << 20;
    MemoryBudget budget(total);
    const auto grids = test::windowGrids();
    MemoryByteSource source(bytes);
    auto picture = std::make_unique<SampledPicture>(SampledPicture::read(source, grids, {.budget = &budget}));
    const std::uint64_t held = total - budget.available();
    const std::uint64_t samples = std::uint64_t(412) * 412 * 4;  // 68 + 139 + 205 rows and columns at most
    EXPECT_GT(held, 0u);
    EXPECT_LE(held, samples + (2u << 20));
    const SampledPicture copy = *picture;
    picture.reset();
    EXPECT_EQ(total - budget.available(), held);  // the copy holds them
    EXPECT_EQ(copy.width(), 4000);

    MemoryBudget tiny(1000);
    MemoryByteSource again(bytes);
    EXPECT_EQ(errorOf([&] { SampledPicture::read(again, grids, {.budget = &tiny}); }), kNoMemory);
}

}  // namespace
}  // namespace kelmorite
