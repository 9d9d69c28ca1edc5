// A service (anything built on the services' own headers) that reaches for a
// front end must not compile.
#include "program_life.h"
#include "window.h"

int main() {
    window_front_end.close();
    return 0;
}
