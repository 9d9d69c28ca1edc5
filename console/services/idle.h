// The idle rule: every poll of the clock or the keyboard says whether it saw
// anything new; after many polls with nothing new the program sleeps until the
// next tick or key.
#pragma once

void note_poll(bool news);
// A poll of the clock: a program that sees the same reading again waits for
// time, and may sleep sooner than one that polls the keyboard.
void note_clock_poll(bool news);
