// Memory-limited children: RLIMIT_AS where it can apply, the peak resident
// memory always.
#include "tests/support/memory_limit.h"

#include <cstdio>

#include <sys/resource.h>

namespace kelmorite::test {

// Decided at compile time: GCC defines __SANITIZE_ADDRESS__, and Clang reports AddressSanitizer
// through __has_feature.
bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

std::string withMemoryLimit(std::uint64_t bytes, const ChildBody& body)
{
    const bool limitAddressSpace = !underAddressSanitizer();
    if (!limitAddressSpace)
        std::printf(
            "[ memory   ] AddressSanitizer build: the address space is not limited (its shadow memory "
            "reserves terabytes); the child's peak resident memory is checked against %llu MiB instead\n",
            static_cast<unsigned long long>(bytes >> 20));
    return inChild([&]() -> std::string {
        if (limitAddressSpace) {
            // The soft and the hard limit are equal, so the body cannot raise its limit again. The
            // limit is set only in the child, so the test process keeps its own.
            const rlimit limit{bytes, bytes};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) return "cannot limit the address space";
        }
        // ru_maxrss is a peak, so the difference between the two readings is only how far the body
        // pushed the peak above where it stood before.
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        std::string report = body();
        ::getrusage(RUSAGE_SELF, &after);
        // For example, growth of 300000 KiB against a limit of 268435456 bytes (256 MiB) is
        // 307200000 bytes, which is too much. The report then says the memory grew by 292 MiB,
        // beyond the limit of 256 MiB.
        const std::uint64_t grownKiB = std::uint64_t(after.ru_maxrss - before.ru_maxrss);  // ru_maxrss is in KiB
        // The text is appended to the body's own report, so both failures show. The two parts are
        // joined without a separator.
        if (grownKiB * 1024 > bytes)
            report += "the peak resident memory grew by " + std::to_string(grownKiB >> 10) +
                      " MiB, beyond the limit of " + std::to_string(bytes >> 20) + " MiB";
        return report;
    });
}

}  // namespace kelmorite::test
