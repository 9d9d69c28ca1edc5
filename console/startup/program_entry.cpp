// A program's entry: find or make the machine, pick the front end, run the
// main routine, and turn a failing console operation into its report.
#include "program_entry.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "console.h"
#include "front_end_choice.h"
#include "machine.h"
#include "program_life.h"
#include "program_run.h"

// SIGINT, SIGTERM and SIGHUP switch the machine off, as closing the window does.
static void power_off_signal(int) {
    if (!the_machine) std::_Exit(0);
    switch_off(*the_machine);
}

static bool attach_inherited(const char* value, int* parent) {
    int fd = -1, lifeline = -1;
    if (!parse_machine_variable(value, &fd, parent, &lifeline) || !is_lifeline(lifeline))
        return false;
    machine* m = attach_machine(fd);
    if (!m) return false;
    machine_descriptor = fd;
    lifeline_descriptor = lifeline;
    watching_owner = true;
    the_machine = m;
    return true;
}

// A program on a new machine shows it in a window or on the terminal, which
// is its console.
static bool open_machine(const std::string& program) {
    int fd = -1, lifeline = -1, lifeline_write = -1;
    machine* m = create_machine(clock_source::host, &fd);
    if (!m || !make_lifeline(&lifeline, &lifeline_write)) {
        std::fprintf(stderr, "%s: cannot create the machine\n", program.c_str());
        return false;
    }
    m->console_input = m->console_output = 1;
    std::string reason;
    if (!open_front_end(*m, &reason)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), reason.c_str());
        return false;
    }
    machine_descriptor = fd;
    // This program owns the machine: the write end stays open until it ends.
    lifeline_descriptor = lifeline;
    the_machine = m;
    return true;
}

int run_console_program(const char* name, void (*main_routine)()) {
    // Nothing this program opens may take the number of a closed standard stream.
    reserve_standard_descriptors();
    std::string program(name);
    while (!program.empty() && program.back() == ' ') program.pop_back();
    for (char& c : program) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // Before the window opens: it shows before it has finished starting, and a
    // signal then must still end the program as a switch-off does.
    struct sigaction action {};
    action.sa_handler = power_off_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int parent = -1;
    if (const char* inherited = std::getenv(machine_variable)) {
        if (!attach_inherited(inherited, &parent)) {
            std::fprintf(stderr, "%s: %s does not name a machine to attach to\n", program.c_str(),
                         machine_variable);
            return 1;
        }
    } else if (!open_machine(program)) {
        return 1;
    }

    set_console(the_machine->console_input != 0, the_machine->console_output != 0);
    attach_program(the_machine, parent, name);
    try {
        main_routine();
        end_program();
    } catch (const console_error& error) {
        report_error(error);
    }
    return 0;
}
