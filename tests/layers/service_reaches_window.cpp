// A service (anything built on the services' own headers) that reaches for a
// front end must not compile.
#include "program_life.h"
#include "window.h"

int main() {
    close_window_front_end();
    return 0;
}
