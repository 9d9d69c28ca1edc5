// The page's keys to machine keys, as the window maps its host's keys: the
// physical key (KeyboardEvent.code) gives the keys without a character and the
// Ctrl and Alt forms; the character the layout types (KeyboardEvent.key) gives
// the rest, in code page 437.
#pragma once

#include <string>

#include "machine.h"

struct page_key {
    std::string code; // the physical key: "KeyA", "Digit1", "Numpad7", "F5", "Enter"
    std::string key;  // what the layout makes of it: "a", "ä", "Home", "Dead"
    bool shift, ctrl, alt;
};

enum class page_press {
    key,          // *entry is the key (it may be key_kind::nothing)
    no_key,       // a modifier alone, a digit of an Alt-keypad code, a key the PC lacks
    full_screen,  // Alt-Enter: the page's, no program sees it
    screenshot,   // Print Screen, and Ctrl-F5 and Alt-F5 as in the window
    power_off,    // Ctrl-Alt-Q
    browser,      // the browser's own: zoom, history, reload, full screen, its tools
    leave_screen, // F6: the keyboard goes to the page's controls
};

page_press map_page_press(const page_key& k, key_entry* entry);
// Letting go of Alt after an Alt-keypad code gives the code's key.
bool map_page_release(const std::string& code, key_entry* entry);
// Drops a half-typed Alt-keypad code, as when the page loses the keyboard.
void forget_page_alt_code();
