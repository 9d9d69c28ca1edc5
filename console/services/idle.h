// The idle rule: every poll of the clock or the keyboard says whether it saw
// anything new; after many polls with nothing new the program sleeps until the
// next tick or key.
#pragma once

void note_poll(bool news);
// A poll of the clock: a program that reads it waits for the next tick, one
// that polls only the keyboard may sleep longer.
void note_clock_poll(bool news);
