// The files a program opened, for its end.
#pragma once

// Closes every file the program opened; end_program calls it, and so do tests
// that end a program's run in-process.
void close_all_files();
