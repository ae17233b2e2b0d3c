// libFuzzer target: the sampled reader against the full decode on arbitrary
// bytes: the same error, or the same drawing at every grid the window and the
// batch tool draw at, and tiles that compose.
#include "fuzz/checks/fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto finding = kelmorite::fuzz::checkBmpSampled({data, size})) {
        std::fprintf(stderr, "bmp_sampled_fuzz: %s\n", finding->c_str());
        std::abort();
    }
    return 0;
}
