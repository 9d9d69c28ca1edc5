/*
 * Turns key names, key presses and digits typed with Alt into the key_entry values that the
 * machine's key buffer holds. Names and presses both get their code from code_of and pass it
 * through entry_of, so a key gives the same entry whichever way it came. The keypad code is
 * gathered digit by digit in the caller's alt_keypad_code and becomes an entry when it is ended.
 */
#include "key_names.h"

#include <string>

// The keys named one by one; F1 to F12, Ctrl- and Alt- letters follow rules.
static const struct {
    const char* name;
    pc_key key;
    int form;
} named_keys[] = {
    {"Enter", pc_key::enter, plain_key_form},
    {"Esc", pc_key::esc, plain_key_form},
    {"Backspace", pc_key::backspace, plain_key_form},
    {"Tab", pc_key::tab, plain_key_form},
    {"Shift-Tab", pc_key::tab, shift_key_form},
    {"Home", pc_key::home, plain_key_form},
    {"End", pc_key::end, plain_key_form},
    {"Left", pc_key::left, plain_key_form},
    {"Right", pc_key::right, plain_key_form},
    {"Up", pc_key::up, plain_key_form},
    {"Down", pc_key::down, plain_key_form},
    {"PgUp", pc_key::page_up, plain_key_form},
    {"PgDn", pc_key::page_down, plain_key_form},
    {"Ins", pc_key::insert, plain_key_form},
    {"Del", pc_key::del, plain_key_form},
    {"Ctrl-Left", pc_key::left, ctrl_key_form},
    {"Ctrl-Right", pc_key::right, ctrl_key_form},
    {"Ctrl-Home", pc_key::home, ctrl_key_form},
    {"Ctrl-End", pc_key::end, ctrl_key_form},
};

// The keys that follow a rule, as the list shows them after the named ones.
constexpr const char* ruled_key_list = "F1 to F12, Ctrl-A to Ctrl-Z, Alt-A to Alt-Z, Ctrl-Break";

// The two marker codes must be tested before the last line, which would store them as ordinary
// characters. The not_a_key marker is not tested here, as press_of drops it first.
static key_entry entry_of(key_code c) {
    if (c.ascii == break_code.ascii && c.scan == break_code.scan)
        return {key_kind::ctrl_break, 0, 0};
    if (c.ascii == no_text.ascii && c.scan == no_text.scan) return {key_kind::nothing, 0, 0};
    return {key_kind::code, c.ascii, c.scan};
}

// Fills *entry only when the result is key_press::key; for host_text and none it stays untouched.
key_press press_of(pc_key k, int form, key_entry* entry) {
    key_code c = code_of(k, form & 3);
    if (c.ascii == not_a_key.ascii && c.scan == not_a_key.scan) return key_press::none;
    // Codes below 32 or above 126 stay keys even in the plain and Shift forms.
    bool printable = c.ascii >= 32 && c.ascii < 127;
    if (printable && (form == plain_key_form || form == shift_key_form))
        return key_press::host_text;
    *entry = entry_of(c);
    return key_press::key;
}

key_press unplaced_press(int form, key_entry* entry) {
    if (form == plain_key_form || form == shift_key_form) return key_press::host_text;
    *entry = {key_kind::nothing, 0, 0};
    return key_press::key;
}

static bool table_key(pc_key k, int form, key_entry* key) {
    *key = entry_of(code_of(k, form));
    return true;
}

bool key_of_name(const std::string& name, key_entry* key) {
    for (auto& k : named_keys)
        if (name == k.name) return table_key(k.key, k.form, key);
    if (name == "Ctrl-Break") return table_key(pc_key::pause, ctrl_key_form, key);
    // F1 to F12, written without leading zeros.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] >= '1' &&
        name[1] <= '9') {
        int f = name[1] - '0';
        // For "F12" the last digit gives 10 + 2 = 12; "F13" and "F20" are refused here.
        if (name.size() == 3) {
            if (name[1] != '1' || name[2] < '0' || name[2] > '2') return false;
            f = 10 + name[2] - '0';
        }
        return table_key(function_key_of(f), plain_key_form, key);
    }
    // Only capitals match; "Ctrl-C" gives letter index 2, counted from 0.
    if (name.size() == 6 && name.compare(0, 5, "Ctrl-") == 0 && name[5] >= 'A' && name[5] <= 'Z')
        return table_key(letter_key(name[5] - 'A'), ctrl_key_form, key);
    if (name.size() == 5 && name.compare(0, 4, "Alt-") == 0 && name[4] >= 'A' && name[4] <= 'Z')
        return table_key(letter_key(name[4] - 'A'), alt_key_form, key);
    return false;
}

key_entry key_of_character(uint8_t b) {
    return {key_kind::code, b, 0};
}

const char* key_name_list() {
    // Built on the first call and kept, so the returned pointer stays valid and callers must not
    // free it.
    static const std::string list = [] {
        std::string s;
        for (auto& k : named_keys) s += std::string(k.name) + ", ";
        return s + ruled_key_list;
    }();
    return list.c_str();
}

// ---------------------------------------------------------------- Alt and the keypad

constexpr uint8_t alt_code_without_text = 253;

// Reducing at each digit keeps value within 0 to 255 however many come: 3, 2, 1 goes 3, 32, 321 %
// 256 = 65.
void add_alt_keypad_digit(alt_keypad_code& c, int digit) {
    c.value = (c.value * 10 + digit) % 256;
    c.started = true;
}

bool end_alt_keypad_code(alt_keypad_code& c, key_entry* key) {
    // The flag is needed because value alone cannot tell no digits from a typed 0 or 256.
    if (!c.started) return false;
    int code = c.value;
    c = alt_keypad_code{};
    if (code == 0 || code == alt_code_without_text)
        *key = {key_kind::nothing, 0, 0};
    else
        *key = {key_kind::code, static_cast<uint8_t>(code), 0};
    return true;
}
