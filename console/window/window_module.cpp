// The window's module: what the start-up loads to try it.
#include "front_end_module.h"
#include "window.h"

KOLIKKARI_FRONT_END_MODULE(window_front_end)
