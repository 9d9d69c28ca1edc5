// The terminal front end sees the machine, never what the programs call.
#include "console.h"
#include "terminal.h"

int main() {
    close_terminal_front_end();
    return 0;
}
