// A memory budget shared by readers that run at the same time.
#pragma once

#include <cstdint>
#include <memory>

namespace kelmorite {

// So many bytes that concurrent work may hold at once. Each piece of work
// reserves what it will allocate before allocating it, and waits while the
// budget does not have that much free: jobs that would together exhaust the
// machine's memory take turns instead. Requests are served in the order they
// came, so a large one is not starved by a stream of small ones.
//
// Tokens may outlive the budget. A thread must not wait for a second
// reservation while it holds one: with the budget short, it would wait for
// itself.
class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t bytes);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Waits until the bytes are free and holds them until the returned token
    // and all its copies are gone. A request for more than the whole budget
    // can never be met: it raises "System Error.  Code: 12." and the system's
    // reason at once.
    std::shared_ptr<const void> reserve(std::uint64_t bytes);

    // The bytes not held at this moment.
    std::uint64_t available() const;
    // The requests waiting at this moment.
    std::size_t waiting() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kelmorite
