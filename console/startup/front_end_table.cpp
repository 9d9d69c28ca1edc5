// A new front end is one row here, and a folder of its own.
#include "front_end_table.h"

#include "terminal.h"
#include "window.h"

static const front_end* const rows[] = {
    &window_front_end,   // where a display is named and opens
    &terminal_front_end, // where standard input and output are a terminal
};

const std::span<const front_end* const> front_end_table(rows);
