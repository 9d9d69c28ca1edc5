// A service that reaches for the terminal front end must not compile.
#include "program_life.h"
#include "terminal.h"

int main() {
    terminal_front_end.close();
    return 0;
}
