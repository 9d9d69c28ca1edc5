// A service that reaches for the terminal front end must not compile.
#include "program_life.h"
#include "terminal.h"

int main() {
    close_terminal_front_end();
    return 0;
}
