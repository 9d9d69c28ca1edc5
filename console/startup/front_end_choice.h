// Which front end shows a new machine: the first of the table that can run
// here and opens, or the one KOLIKKARI_FRONT_END names.
#pragma once

#include <span>
#include <string>

#include "front_end.h"

// Opens a front end of table for m: the one the variable names (only that
// one), else the first in order that can run and opens. Returns it, or
// nullptr with a one-line reason: every row's own, joined, or what the
// variable may name.
const front_end* choose_front_end(std::span<const front_end* const> table, machine& m,
                                  std::string* reason);

// Opens the front end of the start-up's table for m and registers its stop
// with the program's end. False, with a one-line reason, when none opens.
bool open_front_end(machine& m, std::string* reason);
