// Running part of a test in a child process whose memory is limited.
#pragma once

#include "tests/support/child_process.h"

#include <cstdint>
#include <string>

namespace kelmorite::test {

// True when the build runs under AddressSanitizer, whose shadow memory needs
// far more address space than any useful limit.
bool underAddressSanitizer();

// Runs the body in a forked child whose address space is limited to the
// bytes (RLIMIT_AS), so that an allocation beyond them fails in the child,
// and whose peak resident memory must also stay below them. Under
// AddressSanitizer the address space cannot be limited: then only the peak
// resident memory is checked, and the test's output says so. Gives the
// body's report ("" when all went as expected), or what went wrong.
std::string withMemoryLimit(std::uint64_t bytes, const ChildBody& body);

}  // namespace kelmorite::test
