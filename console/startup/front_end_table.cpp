// A new front end is one row here, and a folder of its own that builds its
// module (add_front_end_module).
#include "front_end_table.h"

#include "front_end_module.h"

static front_end_module window_module{"kolikkari-window.so", nullptr, {}};
static front_end_module terminal_module{"kolikkari-terminal.so", nullptr, {}};

// Where a display is named and opens.
static const front_end window = {"window", module_can_run<window_module>,
                                 module_open<window_module>, module_close<window_module>};
// Where standard input and output are a terminal.
static const front_end terminal = {"terminal", module_can_run<terminal_module>,
                                   module_open<terminal_module>, module_close<terminal_module>};

static const front_end* const rows[] = {&window, &terminal};

const std::span<const front_end* const> front_end_table(rows);
