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
