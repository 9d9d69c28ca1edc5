// The PC keys by name ("Enter", "F5", "Ctrl-Left", "Alt-X"), as the driver's
// scripts write them and as the front ends that read a host's key names map
// them: one table, so that every front end gives the same key texts.
#pragma once

#include <string>

#include "machine.h"

// The key a name stands for; false for a name that is not in the table.
bool key_of_name(const std::string& name, key_entry* key);
// The key that typing byte b (code page 437) gives: the character with no scan code.
key_entry key_of_character(uint8_t b);
// The names key_of_name takes, for help texts: "Enter, Esc, ..., Ctrl-Break",
// the named keys in the table's order, then the ones that follow rules.
const char* key_name_list();

// ---------------------------------------------------------------- keys by rule
// The keyboard's own rules, for every front end that reads a host's keys.

// The form a key takes with the modifiers held, in the BIOS's order: Alt
// before Ctrl before Shift.
inline int key_form(bool shift, bool ctrl, bool alt) {
    return alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
}
// Function key F1 to F12 in a form.
key_entry function_key(int number, int form);
// A digit of the top row with Alt: Alt-1 to Alt-7 give their scan codes, the
// others a key with no text.
key_entry alt_digit_key(int digit);

// A character typed as its code on the keypad while Alt is held: the digits
// so far (mod 256), and whether one has come.
struct alt_keypad_code {
    int value = 0;
    bool started = false;
};
void add_alt_keypad_digit(alt_keypad_code& c, int digit);
// Alt let go: true, with the key, when digits came (then the code starts
// afresh); codes 0 and 253 give a key with no text.
bool end_alt_keypad_code(alt_keypad_code& c, key_entry* key);
