// rahvik: the state that the main routine and the screen routines share, and
// the routines themselves.
#pragma once

#include "console.h"

// ---------------------------------------------------------------- state

extern float price; // markkaa; set by enter_price, read by show_result
extern text key;    // the latest poll_key result

// ---------------------------------------------------------------- waits

// Seconds since mark, correct across midnight.
float elapsed_since(float mark);
void wait_elapsed(float seconds);
void flush_keys();
void wait_key();

// ---------------------------------------------------------------- texts

// Blanks as long as t: written over t, they hide it.
inline text blank_of(const text& t) {
    return text(t.size(), ' ');
}

// ---------------------------------------------------------------- screens

void show_warning();
void show_welcome();
void enter_price();
void show_preparation();
void show_progress();
void show_result();
bool ask_again();
