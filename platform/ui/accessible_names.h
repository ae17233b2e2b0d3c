// Accessible names for the controls whose Qt interface would not give them.
#pragma once

namespace kelmorite::ui {

// A drive box is named by its accessible name, with the chosen volume as
// its value and text and its list of volumes as its child (Qt's own
// interface for combo boxes names them by their current text on Linux).
// Safe to call more than once.
void installAccessibleNames();

}  // namespace kelmorite::ui
