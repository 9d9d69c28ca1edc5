// The front end for a new machine. Without a request: the window when it
// opens, else the terminal when standard input and output are one.
#include "front_end_choice.h"

#include <cstdlib>

#include "program_life.h"
#include "terminal.h"
#include "window.h"

static bool open_window(machine& m, std::string* reason) {
    if (!open_window_front_end(m, reason)) return false;
    set_front_end_stop(close_window_front_end);
    return true;
}

static bool open_terminal(machine& m, std::string* reason) {
    if (!open_terminal_front_end(m, reason)) return false;
    set_front_end_stop(close_terminal_front_end);
    return true;
}

bool open_front_end(machine& m, std::string* reason) {
    const char* asked = std::getenv(front_end_variable);
    std::string choice = asked ? asked : "";
    if (choice == "window") return open_window(m, reason);
    if (choice == "terminal") return open_terminal(m, reason);
    if (!choice.empty()) {
        *reason = std::string(front_end_variable) + " is \"" + choice +
                  "\"; it can be window or terminal";
        return false;
    }
    std::string no_window;
    if (open_window(m, &no_window)) return true;
    std::string no_terminal;
    if (terminal_available(&no_terminal) && open_terminal(m, &no_terminal)) return true;
    *reason = no_window + ", and " + no_terminal;
    return false;
}
