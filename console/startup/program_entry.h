// A program's entry: main is one call to run_console_program.
#pragma once

// Runs a program's main routine on the machine it inherited, or on a new one
// shown in a window. module_name is blank-filled to 8 characters in reports.
// A failing console operation is reported and ends the program as
// end_program does. Returns the process's exit code when it cannot start.
int run_console_program(const char* module_name, void (*main_routine)());
