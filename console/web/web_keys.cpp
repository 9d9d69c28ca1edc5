// Browser keys to PC keys: the same rules as the window's (window_keys.cpp),
// read from the browser's key names instead of SDL's.
#include "web_keys.h"

#include "code_page.h"
#include "key_names.h"

// ---------------------------------------------------------------- tables

// The cursor keys, in the separate block and on the keypad. ctrl_scan 0: the
// Ctrl form yields nothing.
struct cursor_key {
    const char *block, *pad;
    uint8_t scan, ctrl_scan;
};
static const cursor_key cursor_keys[] = {
    {"Home", "Numpad7", scan_home, scan_ctrl_home},
    {"ArrowUp", "Numpad8", scan_up, 0},
    {"PageUp", "Numpad9", scan_page_up, 0},
    {"ArrowLeft", "Numpad4", scan_left, scan_ctrl_left},
    {"ArrowRight", "Numpad6", scan_right, scan_ctrl_right},
    {"End", "Numpad1", scan_end, scan_ctrl_end},
    {"ArrowDown", "Numpad2", scan_down, 0},
    {"PageDown", "Numpad3", scan_page_down, scan_ctrl_page_down},
    {"Insert", "Numpad0", scan_insert, 0},
    {"Delete", "NumpadDecimal", scan_delete, 0},
};

static const char* const modifier_codes[] = {
    "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight",
    "MetaLeft",  "MetaRight",  "CapsLock",    "NumLock",      "OSLeft",  "OSRight",
};

// ---------------------------------------------------------------- state

static alt_keypad_code alt_code;

void forget_page_alt_code() {
    alt_code = alt_keypad_code{};
}

// ---------------------------------------------------------------- reading names

static key_entry code_key(uint8_t ascii, uint8_t scan) {
    return {key_kind::code, ascii, scan};
}

static page_press gives(key_entry* entry, key_entry key) {
    *entry = key;
    return page_press::key;
}

static page_press gives_nothing(key_entry* entry) {
    return gives(entry, {key_kind::nothing, 0, 0});
}

// The number after prefix in code ("F5" with "F": 5), -1 when it is not that.
static int numbered(const std::string& code, const char* prefix) {
    std::string p(prefix);
    if (code.size() <= p.size() || code.compare(0, p.size(), p) != 0) return -1;
    int n = 0;
    for (size_t i = p.size(); i < code.size(); ++i) {
        if (code[i] < '0' || code[i] > '9') return -1;
        n = n * 10 + (code[i] - '0');
    }
    return n;
}

// The one character the key types, or -1 when it names a key ("Enter", "Dead").
static long typed_character(const std::string& key) {
    size_t at = 0;
    long c = next_utf8(key, &at);
    return at == key.size() ? c : -1;
}

// The letter the key stands for on the layout, 0 to 25; the key's place where
// the layout has no Latin letters; -1 for no letter.
static int letter_of(const page_key& k) {
    long c = typed_character(k.key);
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A');
    bool latin = c >= 0 && c < 0x80;
    if (!latin && k.code.size() == 4 && k.code.compare(0, 3, "Key") == 0) return k.code[3] - 'A';
    return -1;
}

struct modifier_keys {
    bool shift, ctrl, alt;
    int form() const { return key_form(shift, ctrl, alt); }
};

// A key that types a character, and what its Ctrl and Alt forms give.
static page_press character_key(const page_key& k, modifier_keys mods, key_entry* entry) {
    long c = typed_character(k.key);
    if (c < 0) return page_press::no_key;
    if (k.code == "Space" && (mods.alt || mods.ctrl))
        return gives(entry, code_key(' ', scan_space));
    int letter = letter_of(k);
    if (mods.alt) {
        if (letter >= 0) return gives(entry, code_key(0, letter_scan[letter]));
        return gives(entry, alt_digit_key(numbered(k.code, "Digit")));
    }
    if (mods.ctrl) {
        if (letter >= 0)
            return gives(entry, code_key(static_cast<uint8_t>(letter + 1), letter_scan[letter]));
        return gives_nothing(entry);
    }
    int b = unicode_to_cp437(static_cast<char32_t>(c));
    if (b <= 0) return page_press::no_key; // a character the code page lacks
    return gives(entry, key_of_character(static_cast<uint8_t>(b)));
}

// ---------------------------------------------------------------- presses

page_press map_page_press(const page_key& k, key_entry* entry) {
    modifier_keys mods{k.shift, k.ctrl, k.alt};
    const std::string& s = k.code;
    for (const char* m : modifier_codes)
        if (s == m) return page_press::no_key;

    bool enter = s == "Enter" || s == "NumpadEnter";
    if (enter && mods.alt) return page_press::full_screen;
    if (s == "PrintScreen") return page_press::screenshot;
    if (s == "KeyQ" && mods.ctrl && mods.alt) return page_press::power_off;

    int f = numbered(s, "F");
    if (f >= 1 && f <= 12) return gives(entry, function_key(f, mods.form()));

    if (enter) return gives(entry, code_key(mods.ctrl ? ctrl_char('J') : char_enter, scan_enter));
    if (s == "Escape") {
        if (mods.alt) return gives_nothing(entry);
        return gives(entry, code_key(char_esc, scan_esc));
    }
    if (s == "Backspace") {
        if (mods.alt) return gives_nothing(entry);
        return gives(entry, code_key(mods.ctrl ? 127 : char_backspace, scan_backspace));
    }
    if (s == "Tab") {
        if (mods.alt || mods.ctrl) return gives_nothing(entry);
        return gives(entry, code_key(mods.shift ? 0 : char_tab, scan_tab));
    }
    if (s == "Pause" || s == "ScrollLock") {
        if (mods.ctrl) return gives(entry, {key_kind::ctrl_break, 0, 0});
        return page_press::no_key;
    }
    if (s == "NumpadDivide" || s == "NumpadMultiply" || s == "NumpadSubtract" || s == "NumpadAdd") {
        if (mods.alt || mods.ctrl) return gives_nothing(entry);
        return character_key(k, mods, entry);
    }

    int pad_digit = numbered(s, "Numpad");
    if (mods.alt && pad_digit >= 0 && pad_digit <= 9) {
        add_alt_keypad_digit(alt_code, pad_digit);
        return page_press::no_key;
    }
    // NumLock and Shift turn the keypad between digits and cursor keys; the
    // browser's key says which it is.
    bool numeric = typed_character(k.key) >= 0;
    if (s == "Numpad5") {
        if (numeric && !mods.alt && !mods.ctrl) return character_key(k, mods, entry);
        return gives_nothing(entry);
    }
    for (const cursor_key& c : cursor_keys) {
        if (s != c.block && s != c.pad) continue;
        if (s == c.pad && numeric && !mods.alt && !mods.ctrl) return character_key(k, mods, entry);
        if (mods.alt) return gives_nothing(entry);
        if (mods.ctrl)
            return c.ctrl_scan ? gives(entry, code_key(0, c.ctrl_scan)) : gives_nothing(entry);
        return gives(entry, code_key(0, c.scan));
    }
    return character_key(k, mods, entry);
}

bool map_page_release(const std::string& code, key_entry* entry) {
    if (code != "AltLeft" && code != "AltRight") return false;
    return end_alt_keypad_code(alt_code, entry);
}
