// Signal handlers that remove temporary names and let writes in place finish.
//
// Everything the handler touches is a lock-free atomic or a fixed slot, and
// every call it makes (unlinkat, sigaction, sigprocmask, raise) is
// async-signal-safe.
#include "platform/system/interruption.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kelmorite {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// More than the most threads that write at once (the batch tool's jobs).
constexpr std::size_t kSlots = 2048;

struct Slot {
    enum : int { Free, Filling, Live };
    std::atomic<int> state{Free};
    int directoryFd = -1;
    char name[32] = {};
};

std::array<Slot, kSlots> slots;
std::atomic<int> pendingSignal{0};
std::atomic<int> criticalWrites{0};

static_assert(std::atomic<int>::is_always_lock_free);

void removeRegisteredNames()
{
    for (Slot& slot : slots)
        if (slot.state.load() == Slot::Live) ::unlinkat(slot.directoryFd, slot.name, 0);
}

// Removes the names, then ends the program by the signal's default action.
[[noreturn]] void endBy(int signal)
{
    removeRegisteredNames();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached for a signal whose default is to end
}

void onSignal(int signal)
{
    // Announce the end first, then look for writes in place: a write that
    // begins after this sees the announcement and ends the program itself.
    int expected = 0;
    pendingSignal.compare_exchange_strong(expected, signal);
    if (criticalWrites.load() > 0) return;  // the last of them ends the program
    endBy(pendingSignal.load());
}

}  // namespace

void installInterruptionCleanup()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) ::sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        // A signal ignored by whoever started the program stays ignored.
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TemporaryName::TemporaryName(int directoryFd, const char* name)
{
    if (std::strlen(name) >= sizeof(Slot::name)) return;
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = Slot::Free;
        if (!slots[i].state.compare_exchange_strong(expected, Slot::Filling)) continue;
        slots[i].directoryFd = directoryFd;
        std::strcpy(slots[i].name, name);
        slots[i].state.store(Slot::Live);
        slot_ = std::ptrdiff_t(i);
        return;
    }
    // Every slot taken: the name is still removed by its owner, only not on a signal.
}

TemporaryName& TemporaryName::operator=(TemporaryName&& other) noexcept
{
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void TemporaryName::release()
{
    if (slot_ < 0) return;
    slots[std::size_t(slot_)].state.store(Slot::Free);
    slot_ = -1;
}

CriticalWrite::CriticalWrite()
{
    criticalWrites.fetch_add(1);
    if (const int signal = pendingSignal.load(); signal != 0) {
        criticalWrites.fetch_sub(1);
        endBy(signal);
    }
}

CriticalWrite::~CriticalWrite()
{
    if (criticalWrites.fetch_sub(1) == 1)
        if (const int signal = pendingSignal.load(); signal != 0) endBy(signal);
}

}  // namespace kelmorite
