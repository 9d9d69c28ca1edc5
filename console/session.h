// What the console layer keeps for the running program, shared by the
// console's own files.
#pragma once

#include "console_error.h"
#include "machine.h"

extern machine* the_machine;

// Connects this process to machine m as the program module_name: reads the
// screen state from the hardware, takes a process slot (parent_slot -1 for
// none). Used by the program entry and by the tests.
void attach_program(machine* m, int parent_slot, const char* module_name);
int program_slot();
const char* module_name();

// Every poll of the clock or the keyboard reports whether it saw anything new;
// after many polls with nothing new the program sleeps until the next tick or key.
void note_poll(bool news);
// Marks a visible change of the machine, for the front ends and the idle rule.
inline void mark_changed() {
    the_machine->change_count.fetch_add(1, std::memory_order_relaxed);
}
void set_process_state(process_state state);

// For tests in one process: end_program (and a run-time error's end) throws
// program_exit instead of leaving the process.
struct program_exit {
    bool after_error;
};
extern bool end_program_throws;

// Power-off: the program ends at once with exit code 0.
[[noreturn]] void power_off_exit();
// Writes the run-time error report (or "*Break*") and ends as end_program does.
[[noreturn]] void report_error(const console_error& error);

// Front end in this process (the window), stopped before the program exits.
void stop_front_end();

// Internal steps of the screen shared with the graphics and entry files.
void read_screen_state();
void take_hardware_cursor();
void reset_graphics_state();
void draw_cell(int row, int column, uint8_t b, int color);
void sync_hardware_cursor();
void restore_startup_mode();
void close_all_files();

// The descriptor of the machine's block, inherited by children.
extern int machine_descriptor;
