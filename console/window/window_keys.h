// Host keys to machine keys for the window. A key press gives the keys that
// have no character (and the Ctrl and Alt forms); the characters come from the
// host's text input, so that the keyboard layout decides what a key types.
#pragma once

#include <SDL.h>

#include "machine.h"

enum class press_outcome {
    key,          // *entry is the key (it may be key_kind::nothing)
    no_key,       // a modifier alone, a digit of an Alt-keypad code, a key the PC lacks
    text_follows, // the press types a character, which arrives as text input
};

press_outcome map_key_press(const SDL_Keysym& key, key_entry* entry);
// Letting go of Alt after an Alt-keypad code gives the code's key.
bool map_key_release(const SDL_Keysym& key, key_entry* entry);
// Drops a half-typed Alt-keypad code, as when the window loses the keyboard.
void forget_alt_code();

constexpr int most_text_keys = 32; // characters of one text input event
// The characters of typed text (UTF-8) in code page 437; a character the code
// page lacks gives no key. Returns how many keys it wrote.
int map_text(const char* utf8, key_entry* entries, int capacity);
