// A program's start and end: the start-up screen it records, the end that
// restores it, and the run-time error report.
#pragma once

#include "console_error.h"
#include "files.h" // close_all_files, for the tests that end a program in-process
#include "machine.h"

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
