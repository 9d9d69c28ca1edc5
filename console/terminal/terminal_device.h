// The terminal device itself: taken (descriptors of our own, raw mode, the
// alternate screen), asked what it can show, standard output and error kept
// off it while the machine is drawn, and given back as it was on every way
// out. Used by the front end's opener and its display thread.
#pragma once

#include <cstdint>
#include <string>

#include "terminal_keys.h"

// Takes the terminal of standard input and output; false with a one-line
// reason when it cannot. Installs the crash handlers that give it back.
bool take_terminal(std::string* reason);
int terminal_input_descriptor();
int terminal_output_descriptor();
// Writes all of s, waiting at most patience_ms for the terminal to take
// more; false when it would not, or is gone.
bool send_to_terminal(const std::string& s, int patience_ms);
// Raw mode, the alternate screen and the screen modes again, as after a stop.
void retake_terminal();
// A stop from outside (SIGTSTP) gives the terminal back meanwhile and takes
// it again after; hook (async-signal-safe) is called then, to draw anew.
void after_terminal_stop(void (*hook)());

// Asks what it can show, in one go: kitty graphics (where kitty_query), the
// cell size in dots, whether it has double-width lines (a cursor report),
// its secondary device attributes and its device attributes, which every
// terminal answers, and last. The answers come as input, read by the key
// reader (terminal_keys.h) whenever they come.
// False when the questions could not be sent.
bool ask_terminal(bool kitty_query);
// Kitty images are shown: leaving deletes them.
void terminal_has_kitty_images();

// Standard output and error, where they are this terminal, go to a
// pseudo-terminal of our own; what arrives there is read with
// read_captured (the descriptor polls readable when there is some).
void start_capture();
int capture_descriptor(); // -1 without a capture
void read_captured(std::string& captured);

// Gives the terminal back (modes, screen, standard output and error), then
// writes captured on it. Only the first call after take_terminal acts.
void give_terminal_back(const std::string& captured);

// Deletes every kitty picture the terminal holds.
inline constexpr char kitty_delete_all[] = "\x1b_Ga=d\x1b\\";
