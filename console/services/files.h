// The files a program opened, for its end.
#pragma once

// Closes every file the program opened; end_program calls it, and so do tests
// that end a program's run in-process.
void close_all_files();

// A child run in this process (the page) gets a table of its own while the
// program's files are set aside; false when a child already has one.
bool set_files_aside();
// Closes the child's files and brings the program's back.
void bring_files_back();

// Whether an open leaves the refusal of what is no regular file to the
// kernel; false once the kernel has said it cannot, and in tests of the
// other way (a stat before the open).
extern bool kernel_refuses_irregular;
