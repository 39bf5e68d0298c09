#pragma once
// Moving a window with the pointer, as a press on its own drag area starts.
// Main thread only.

#include <string>

namespace kalmora::shell {

// Moves the window with the pointer for as long as the primary button stays
// held, starting now. Does nothing when the button is no longer held (a quick
// click has already ended by the time the page asks for the drag).
void start_window_drag(const std::string& label);

}  // namespace kalmora::shell
