// The command line of the two programs: --help, --version, and the viewer's
// picture. Without arguments a program starts as it always has.
#pragma once

// Reads argv for the program named command ("rahvik" or "tauluri"). Returns -1
// when the program is to start, with *file set to the FILE operand or left
// null (file is null for a program that takes none); otherwise the exit code:
// 0 after --help or --version, 2 for an unknown option or operand, 1 for a
// FILE that does not exist (it is never created) or output that failed.
int read_program_options(const char* command, int argc, char** argv, const char** file);
