// rahvik: the markka-to-euro calculator. One main routine, from the title
// picture to the choice between converting again and quitting.
#include "rahvik.h"

#include "program_entry.h"
#include "program_options.h"

float price;
text key;

static void rahvik() {
    run_program("tauluri.exe");
    show_warning();
    show_welcome();
    do {
        enter_price();
        show_preparation();
        show_progress();
        show_result();
    } while (ask_again());
    end_program();
}

int main(int argc, char** argv) {
    if (int status = read_program_options("rahvik", argc, argv, nullptr); status >= 0)
        return status;
    return run_console_program("RAHVIK", rahvik);
}
