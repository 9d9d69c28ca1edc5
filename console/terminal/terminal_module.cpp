// The terminal's module: what the start-up loads to try it.
#include "front_end_module.h"
#include "terminal.h"

KOLIKKARI_FRONT_END_MODULE(terminal_front_end)
