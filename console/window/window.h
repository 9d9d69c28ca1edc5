// The front end that shows a machine in this process: the window for people.
// It opens the window on the machine and starts its display thread; its
// close stops the thread and closes the window.
#pragma once

#include "front_end.h"

extern const front_end window_front_end;
