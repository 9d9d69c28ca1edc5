// The program's place on the machine: the block it is attached to, its
// process slot and state, and how it leaves. The lowest of the services: it
// calls none of the others.
#pragma once

#include "machine.h"

extern machine* the_machine;
// The descriptor of the machine's block, inherited by children.
extern int machine_descriptor;
// The lifeline's read end, inherited by children (-1: none, as in tests that
// run in one process), and whether this program watches it (not the owner).
extern int lifeline_descriptor;
extern bool watching_owner;
// Once the machine's owner has ended: switches the machine off and ends the
// program as a power-off does. Called after every wake of a sleep.
void check_owner();
// The same, and the power, for a program busy without sleeping (the viewer
// decoding a large picture): called as its reads fetch more of the file.
// Only a program that watches its owner; the owner's own power-off comes at
// its next poll.
void check_owner_while_busy();

// Takes a process slot on m for this process (parent_slot -1 for none) and
// remembers the module name, blank-filled to 8 characters for reports.
void join_machine(machine* m, int parent_slot, const char* module_name);
int program_slot();
const char* module_name();
// Back to the slot and name of a program after a child that ran in this process.
void set_program_place(int slot, const char* module_name);
void set_process_state(process_state state);

// Marks a visible change of the machine, for the front ends and the idle rule.
inline void mark_changed() {
    the_machine->change_count.fetch_add(1, std::memory_order_relaxed);
}
// Stores into the frame buffer mark their change once, at the next file read,
// poll or drawn cell, instead of once per pixel: nobody looks sooner.
inline bool change_pending = false;
inline void mark_change_later() {
    change_pending = true;
}
inline void mark_pending_change() {
    if (!change_pending) return;
    change_pending = false;
    mark_changed();
}

// For tests in one process: leaving (end_program, a run-time error's end,
// power-off) throws program_exit instead of ending the process.
struct program_exit {
    bool after_error;
};
extern bool end_program_throws;

// The front end in this process (the window), stopped before the process
// exits; registered by the start-up.
void set_front_end_stop(void (*stop)());
// Ends the process with exit code 0 (after_error: the end follows a report).
[[noreturn]] void leave_program(bool after_error);
// Power-off: the program ends at once with exit code 0.
[[noreturn]] void power_off_exit();
