// The page's one-process form of the block (machine_block_web.cpp).
#pragma once

// When set, a wait on one of the machine's words calls this instead of giving
// the browser its turn: the page's driver takes the turn (headless_web.cpp).
extern void (*page_wait_hook)();
