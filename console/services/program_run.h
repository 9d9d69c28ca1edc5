// A program's start and end: the start-up screen it records, the end that
// restores it, and the run-time error report.
#pragma once

#include "console.h"
#include "console_error.h"
#include "files.h" // close_all_files, for the tests that end a program in-process
#include "machine.h"
#include "screen_internal.h"

// Connects this process to machine m as the program module_name: takes a
// process slot (parent_slot -1 for none) and reads the screen state from the
// hardware. Used by the start-up and by the tests.
void attach_program(machine* m, int parent_slot, const char* module_name);
// Whether standard input and output are the console, for the key prompt after
// a run-time error.
void set_console(bool input_is_console, bool output_is_console);
// Writes the run-time error report (or "*Break*") and ends as end_program does.
[[noreturn]] void report_error(const console_error& error);
void restore_startup_mode();
// A child run in this process (the page) sets the running program's own state
// aside and brings it back when it ends, as a child process leaves its
// parent's alone: the screen as the program knows it, its files, its slot and
// name, its start-up mode and error state. One child at a time.
struct program_aside {
    screen_state screen;
    graphics_state graphics;
    video_mode startup_mode;
    bool error_ending;
    int slot;
    char module[9];
};
// False when a child already runs in this process.
bool set_program_aside(program_aside& saved);
void bring_program_back(const program_aside& saved);
