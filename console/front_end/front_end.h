// The contract every front end keeps: one row of the start-up's table, and the
// parts of a display loop that are alike in every front end (display_loop.h).
//
// A front end shows one machine to a person and feeds it keys. The start-up
// walks its table (console/startup/front_end_table.cpp) in order: the first
// row that can run here and opens is the front end of the new machine.
#pragma once

#include <string>

#include "machine.h"

struct front_end {
    // KOLIKKARI_FRONT_END's value that asks for this front end.
    const char* name;
    // Whether it can run here, looked at without opening anything (a display
    // named, a terminal on standard input and output). False with a one-line
    // reason.
    bool (*can_run)(std::string* reason);
    // Shows m and starts feeding it keys; returns once the first frame can
    // be drawn. False with a one-line reason, and nothing left open.
    bool (*open)(machine& m, std::string* reason);
    // Stops showing m and gives back what open took; harmless when nothing
    // is open, and from the front end's own thread (it then does nothing).
    void (*close)();
};

// The variable that asks for one front end by its name.
constexpr const char* front_end_variable = "KOLIKKARI_FRONT_END";
