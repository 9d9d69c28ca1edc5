// The front end that shows a machine in this process: the window for people.
// (The headless front end lives in the driver's process.)
#pragma once

#include <string>

#include "machine.h"

// Opens the window on m and starts its display thread. False, with a one-line
// reason, when there is no display to open.
bool open_window_front_end(machine& m, std::string* reason);
// Stops the display thread and closes the window; harmless when none is open.
void close_window_front_end();
