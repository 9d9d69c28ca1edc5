// The control: what a program includes builds.
#include "console.h"
#include "program_entry.h"

static void main_routine() {
    print_line("ok");
}

int main() {
    return run_console_program("PROBE", main_routine);
}
