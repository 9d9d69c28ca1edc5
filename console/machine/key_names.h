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

// What pressing key k in a form gives: a key for the buffer (*entry), the
// character the host's layout types (the plain and Shift forms of the keys
// that type one), or no key at all.
enum class key_press { key, host_text, none };
key_press press_of(pc_key k, int form, key_entry* entry);
// A key that types a character and has no place on the PC's keyboard: its
// character from the host, no Ctrl or Alt form.
key_press unplaced_press(int form, key_entry* entry);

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
