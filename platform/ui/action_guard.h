// How a control runs an action of the user's that may fail.
#pragma once

#include <functional>

namespace kelmorite::ui {

// Runs the action and deals with what it raises (the window shows it in its
// error box). A control that acts on its own receives its guard when it is
// made, so there is no default that could drop an error unseen.
using ActionGuard = std::function<void(const std::function<void()>& action)>;

}  // namespace kelmorite::ui
