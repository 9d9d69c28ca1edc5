/*
 * Turns key names, typed characters, function keys and Alt digits into the key_entry values that
 * the keyboard ring holds. A name is looked up in one table first and then matched against rules
 * for Ctrl-Break, the F keys and the Ctrl- and Alt- letters. A keypad code is gathered digit by
 * digit in a struct the caller owns and becomes a key when Alt is let go.
 */
#include "key_names.h"

#include <string>

static key_entry code_key(uint8_t ascii, uint8_t scan) {
    return {key_kind::code, ascii, scan};
}

// The keys named one by one; F1 to F10, Ctrl- and Alt- letters follow rules.
static const struct {
    const char* name;
    uint8_t ascii, scan;
} named_keys[] = {
    {"Enter", char_enter, scan_enter},
    {"Esc", char_esc, scan_esc},
    {"Backspace", char_backspace, scan_backspace},
    {"Tab", char_tab, scan_tab},
    {"Shift-Tab", 0, scan_tab},
    {"Home", 0, scan_home},
    {"End", 0, scan_end},
    {"Left", 0, scan_left},
    {"Right", 0, scan_right},
    {"Up", 0, scan_up},
    {"Down", 0, scan_down},
    {"PgUp", 0, scan_page_up},
    {"PgDn", 0, scan_page_down},
    {"Ins", 0, scan_insert},
    {"Del", 0, scan_delete},
    {"Ctrl-Left", 0, scan_ctrl_left},
    {"Ctrl-Right", 0, scan_ctrl_right},
    {"Ctrl-Home", 0, scan_ctrl_home},
    {"Ctrl-End", 0, scan_ctrl_end},
};

// The keys that follow a rule, as the list shows them after the named ones.
constexpr const char* ruled_key_list = "F1 to F12, Ctrl-A to Ctrl-Z, Alt-A to Alt-Z, Ctrl-Break";

// Matches the exact spelling, case included, and leaves *key untouched when it returns false.
bool key_of_name(const std::string& name, key_entry* key) {
    for (auto& k : named_keys)
        if (name == k.name) {
            *key = code_key(k.ascii, k.scan);
            return true;
        }
    if (name == "Ctrl-Break") {
        *key = {key_kind::ctrl_break, 0, 0};
        return true;
    }
    // F1 to F12, written without leading zeros; F11 and F12 came later and lie apart.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] >= '1' &&
        name[1] <= '9') {
        int f = name[1] - '0';
        if (name.size() == 3) {
            // Three characters can only be F10, F11 or F12; F13 and F20 stop here.
            if (name[1] != '1' || name[2] < '0' || name[2] > '2') return false;
            f = 10 + name[2] - '0';
        }
        // F10 gives scan_f1 + 9, F12 gives scan_f11 + 1.
        int scan = f <= 10 ? scan_f1 + f - 1 : scan_f11 + f - 11;
        *key = code_key(0, static_cast<uint8_t>(scan));
        return true;
    }
    if (name.size() == 6 && name.compare(0, 5, "Ctrl-") == 0 && name[5] >= 'A' && name[5] <= 'Z') {
        *key = code_key(ctrl_char(name[5]), letter_scan[name[5] - 'A']);
        return true;
    }
    if (name.size() == 5 && name.compare(0, 4, "Alt-") == 0 && name[4] >= 'A' && name[4] <= 'Z') {
        *key = code_key(0, letter_scan[name[4] - 'A']);
        return true;
    }
    return false;
}

key_entry key_of_character(uint8_t b) {
    return code_key(b, 0);
}

const char* key_name_list() {
    // Built on the first call and kept for the whole run, so the returned pointer stays valid.
    static const std::string list = [] {
        std::string s;
        for (auto& k : named_keys) s += std::string(k.name) + ", ";
        return s + ruled_key_list;
    }();
    return list.c_str();
}

// ---------------------------------------------------------------- keys by rule

// F1 to F10 and F11, F12: plain, Shift, Ctrl, Alt.
constexpr uint8_t f1_scan[4] = {scan_f1, scan_shift_f1, scan_ctrl_f1, scan_alt_f1};
constexpr uint8_t f11_scan[4] = {scan_f11, scan_shift_f11, scan_ctrl_f11, scan_alt_f11};
constexpr int last_alt_digit = 7; // Alt-8, Alt-9 and Alt-0 yield nothing
constexpr uint8_t alt_code_without_text = 253;

key_entry function_key(int number, int form) {
    // The mask keeps form within the four entries of the scan tables, while number must come in as
    // 1 to 12. Shift-F12 is number 12, form 1: scan_shift_f11 + 1.
    form &= 3;
    int scan = number <= 10 ? f1_scan[form] + number - 1 : f11_scan[form] + number - 11;
    return {key_kind::code, 0, static_cast<uint8_t>(scan)};
}

key_entry alt_digit_key(int digit) {
    if (digit < 1 || digit > last_alt_digit) return {key_kind::nothing, 0, 0};
    return {key_kind::code, 0, static_cast<uint8_t>(scan_alt_1 + digit - 1)};
}

void add_alt_keypad_digit(alt_keypad_code& c, int digit) {
    // Reducing after each digit gives the same result as reducing the whole number and keeps the
    // value small: 3, 2, 1 runs through 3 and 32 to 321 % 256 = 65, the letter A.
    c.value = (c.value * 10 + digit) % 256;
    c.started = true;
}

bool end_alt_keypad_code(alt_keypad_code& c, key_entry* key) {
    if (!c.started) return false;
    int code = c.value;
    // Cleared before the key is chosen, so that a code without text leaves no digits behind for
    // the next one either. The digits 2, 5, 6 wrap to 0 and so count as such a code.
    c = alt_keypad_code{};
    if (code == 0 || code == alt_code_without_text)
        *key = {key_kind::nothing, 0, 0};
    else
        *key = {key_kind::code, static_cast<uint8_t>(code), 0};
    return true;
}
