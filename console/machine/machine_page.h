// The page's one-process form of the block (machine_block_web.cpp).
#pragma once

#include "machine.h"

// When set, a wait on one of the machine's words calls this instead of giving
// the browser its turn: the page's driver takes the turn (headless_web.cpp).
extern void (*page_wait_hook)();

// The machine a driver made in the page (headless_web.cpp): the first program
// attaches to it instead of making one, as a child attaches natively.
extern machine* page_machine;
