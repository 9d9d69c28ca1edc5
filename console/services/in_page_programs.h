// The page's programs: every program is in the page's one module, and
// run_program's command interpreter runs them by their command names.
#pragma once

// Lets the interpreter run main (a program's main, given argc and argv with
// the command's words) for the command word command. Up to four programs.
void add_in_page_program(const char* command, int (*main)(int, char**));
