// The shared memory budget: a counter of free bytes, a queue of tickets and a
// condition variable.
#include "platform/system/memory_budget.h"

#include "platform/system/errors.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace kelmorite {

// Shared with the tokens, whose release may come after the budget is gone.
struct MemoryBudget::State {
    explicit State(std::uint64_t bytes) : total(bytes), free(bytes) {}

    const std::uint64_t total;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t free;
    std::uint64_t nextTicket = 0;  // given to the next request
    std::uint64_t serving = 0;     // the request whose turn it is
    std::size_t waiting = 0;
};

MemoryBudget::MemoryBudget(std::uint64_t bytes) : state_(std::make_shared<State>(bytes)) {}

std::shared_ptr<const void> MemoryBudget::reserve(std::uint64_t bytes)
{
    if (bytes > state_->total) throw systemError(ENOMEM);
    {
        std::unique_lock lock(state_->mutex);
        const std::uint64_t ticket = state_->nextTicket++;
        ++state_->waiting;
        state_->changed.wait(lock, [&] { return state_->serving == ticket && state_->free >= bytes; });
        --state_->waiting;
        state_->free -= bytes;
        ++state_->serving;
    }
    // The next in line may fit in what is left.
    state_->changed.notify_all();
    return std::shared_ptr<const void>(state_.get(), [state = state_, bytes](const void*) {
        {
            const std::lock_guard lock(state->mutex);
            state->free += bytes;
        }
        state->changed.notify_all();
    });
}

std::uint64_t MemoryBudget::available() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->free;
}

std::size_t MemoryBudget::waiting() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->waiting;
}

}  // namespace kelmorite
