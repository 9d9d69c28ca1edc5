// The terminal front end sees the machine, never what the programs call.
#include "console.h"
#include "terminal.h"

int main() {
    terminal_front_end.close();
    return 0;
}
