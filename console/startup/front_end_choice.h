// Which front end shows a new machine: the window where a display opens, the
// terminal where there is none, or the one KOLIKKARI_FRONT_END names.
#pragma once

#include <string>

#include "machine.h"

// The variable that asks for one front end: "window" or "terminal".
constexpr const char* front_end_variable = "KOLIKKARI_FRONT_END";

// Opens the front end for m and registers its stop with the program's end.
// False, with a one-line reason, when none can open.
bool open_front_end(machine& m, std::string* reason);
