// The headless front end: a machine with a virtual clock, owned by a driver
// (kolikkari-drive, or a test) that starts a program on it, types keys, moves
// the clock tick by tick and lets the programs run until they wait again.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "machine.h"

struct headless_machine {
    machine* m = nullptr;
    int fd = -1;
    pid_t program = -1;   // the program the driver started
    int exit_status = -1; // its exit code once it has ended (128 + signal if killed)
    int end_signal = 0;   // the signal that ended it, 0 if it exited
    bool console = false; // the machine's keys and screen are the console (set before start)
    std::vector<std::string> arguments; // handed to the program after its name (set before start)
    int lifeline = -1;    // the lifeline's write end (see machine.h): closed, every program ends
    int program_end = -1; // a pidfd of the started program, readable once it has ended
    // Called, when set, each time type and tick have let the programs settle:
    // where a recording looks at the screen.
    std::function<void()> settled;
    // Called, when set, once start has made the machine and before the program
    // starts: where a driver's signal handler learns the machine to switch off.
    std::function<void()> created;

    // Creates the machine with the clock at the given time of day and starts
    // program in the current folder (a name without a slash looked for on
    // PATH), waits for it to join the machine and settles; stdin_fd and
    // stdout_fd, when not -1, become the program's standard input and output.
    // False with a reason on failure: it cannot run, it ends or does not join
    // within 5 seconds (then it is stopped), or it does not settle; and with
    // no program started when the machine was switched off before it could.
    bool start(const std::string& program_path, uint32_t start_hundredths, std::string* reason,
               int stdin_fd = -1, int stdout_fd = -1);
    // Runs until every program waits again: polls with nothing new, waits for
    // its child, or has ended. False if that does not happen within a minute.
    bool settle();
    // Puts keys into the type-ahead buffer as it has room, letting the programs
    // run in between; returns how many were taken (the rest found it full).
    size_t type(const std::vector<key_entry>& keys);
    // Moves the clock one PC tick and settles.
    bool tick();
    // Ticks until at least seconds have passed, or the machine is switched off.
    bool run(double seconds);
    uint64_t ticks() const;
    // True once the started program and every program on the machine have ended.
    bool all_ended();
    // Switches the machine off: every program ends with exit code 0. Waits
    // for the started program (killed after 5 s) and reaps it.
    void power_off();
    ~headless_machine();
};

#ifdef __EMSCRIPTEN__
// In the page the programs are routines of the page's module: the driver's
// test build names them before it starts one (headless_web.cpp).
using page_program_main = int (*)(int, char**);
void add_page_program(const char* name, page_program_main main);
#endif
