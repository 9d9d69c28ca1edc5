// The front end that shows a machine on the terminal the first program was
// started from, for SSH, servers and text consoles.
#pragma once

#include <string>

#include "machine.h"

// True when standard input and output are a terminal the front end can use.
bool terminal_available(std::string* reason);
// Takes the terminal (raw mode, alternate screen), asks it what pictures it
// can show, and starts the display thread on m. False, with a one-line
// reason, when standard input and output are no terminal.
bool open_terminal_front_end(machine& m, std::string* reason);
// Stops the display thread and gives the terminal back as it was; then
// writes what the programs wrote to standard output and error meanwhile.
// Harmless when none is open.
void close_terminal_front_end();
