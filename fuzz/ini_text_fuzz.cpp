// libFuzzer target: INI text of any content. Reading never fails, and a value
// just written is the value read back, with every other key as it was.
#include "fuzz/checks/fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto finding = kelmorite::fuzz::checkIniText({data, size})) {
        std::fprintf(stderr, "ini_text_fuzz: %s\n", finding->c_str());
        std::abort();
    }
    return 0;
}
