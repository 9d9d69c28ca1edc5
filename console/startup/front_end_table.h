// The front ends a new machine can be shown in, in the order they are tried.
#pragma once

#include <span>

#include "front_end.h"

extern const std::span<const front_end* const> front_end_table;
