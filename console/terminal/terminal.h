// The front end that shows a machine on the terminal the first program was
// started from, for SSH, servers and text consoles. It can run where standard
// input and output are a terminal; opening takes the terminal (raw mode, the
// alternate screen), asks it what pictures it can show and starts the display
// thread; closing stops the thread, gives the terminal back as it was and then
// writes what the programs wrote to standard output and error meanwhile.
#pragma once

#include "front_end.h"

extern const front_end terminal_front_end;
