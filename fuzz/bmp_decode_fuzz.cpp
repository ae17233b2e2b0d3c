// libFuzzer target: the BMP reader on arbitrary bytes must give a picture or
// one of its errors, and never crash, hang or read out of bounds.
#include "fuzz/checks/fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto finding = kelmorite::fuzz::checkBmpDecode({data, size})) {
        std::fprintf(stderr, "bmp_decode_fuzz: %s\n", finding->c_str());
        std::abort();
    }
    return 0;
}
