// The window front end: placeholder until it lands.
#include "front_end.h"

bool open_window_front_end(machine&, std::string* reason) {
    *reason = "no window front end in this build; run it under kolikkari-drive";
    return false;
}

void close_window_front_end() {}
