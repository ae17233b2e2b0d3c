// How a control runs an action of the user's that may fail.
#pragma once

#include <functional>
#include <type_traits>

namespace kelmorite::ui {

// An action to run, referred to where it stands: handing one over copies
// nothing and allocates nothing, so it cannot fail before the guard runs it
// (a failed allocation there would escape into Qt's event loop and end the
// program). It must not outlive the action it refers to.
class ActionRef {
public:
    template <class Action, class = std::enable_if_t<!std::is_same_v<std::decay_t<Action>, ActionRef>>>
    ActionRef(Action&& action) noexcept  // NOLINT(google-explicit-constructor): made where it is passed
        : action_(const_cast<void*>(static_cast<const void*>(&action))),
          run_([](void* a) { (*static_cast<std::remove_reference_t<Action>*>(a))(); })
    {
    }

    void operator()() const { run_(action_); }

private:
    void* action_;
    void (*run_)(void*);
};

// Runs the action and deals with what it raises (the window shows it in its
// error box); it raises nothing itself. A control that acts on its own
// receives its guard when it is made, so there is no default that could drop
// an error unseen.
using ActionGuard = std::function<void(ActionRef action)>;

}  // namespace kelmorite::ui
