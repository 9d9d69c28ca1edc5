// A program's entry in the page: the first program makes the machine and opens
// the page's front end; a program that the in-page command interpreter runs
// finds the machine there, as a child process inherits it natively, and runs
// on it with the running program's own state set aside until it ends.
#include "program_entry.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "console.h"
#include "front_end_choice.h"
#include "front_end_table.h"
#include "machine.h"
#include "machine_page.h"
#include "program_life.h"
#include "program_run.h"

// The main routine to its end: end_program, a report, or the power going off,
// each of which leaves by program_exit in the page.
static void run_to_end(void (*main_routine)()) {
    try {
        try {
            main_routine();
            end_program();
        } catch (const console_error& error) {
            report_error(error);
        }
    } catch (const program_exit&) {
    }
}

static int run_child(const char* name, void (*main_routine)()) {
    program_aside parent;
    // The interpreter has no room for a second child: DOS's answer.
    if (!set_program_aside(parent)) fail("Out of memory");
    attach_program(the_machine, parent.slot, name);
    run_to_end(main_routine);
    set_process_state(process_state::ended);
    bring_program_back(parent);
    return 0;
}

int run_console_program(const char* name, void (*main_routine)()) {
    end_program_throws = true;
    // The page's driver made the machine and shows it (headless_web.cpp).
    if (!the_machine && page_machine) {
        the_machine = page_machine;
        set_console(the_machine->console_input != 0, the_machine->console_output != 0);
        attach_program(the_machine, -1, name);
        run_to_end(main_routine);
        set_process_state(process_state::ended);
        return 0;
    }
    if (the_machine) return run_child(name, main_routine);

    std::string program(name);
    while (!program.empty() && program.back() == ' ') program.pop_back();
    for (char& c : program) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int fd = -1;
    machine* m = create_machine(clock_source::host, &fd);
    m->console_input = m->console_output = 1;
    std::string reason;
    const front_end* shown = choose_front_end(front_end_table, *m, &reason);
    if (!shown) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), reason.c_str());
        return 1;
    }
    the_machine = m;
    set_console(true, true);
    attach_program(m, -1, name);
    run_to_end(main_routine);
    set_process_state(process_state::ended);
    // The page shows the machine switched off.
    switch_off(*m);
    shown->close();
    return 0;
}
