// Browser keys to PC keys: the browser's names for the keys onto the PC's
// keys, whose forms come from the PC's table (pc.h); characters from the
// layout's KeyboardEvent.key.
#include "web_keys.h"

#include "code_page.h"
#include "key_names.h"

// ---------------------------------------------------------------- tables

// The PC's keys by their place (KeyboardEvent.code); the letters go by the
// layout's letter first (letter_of), the keypad by keypad_keys.
static const struct {
    const char* host;
    pc_key key;
} placed_keys[] = {
    {"Escape", pc_key::esc},
    {"Minus", pc_key::minus},
    {"Equal", pc_key::equals},
    {"Backspace", pc_key::backspace},
    {"Tab", pc_key::tab},
    {"BracketLeft", pc_key::left_bracket},
    {"BracketRight", pc_key::right_bracket},
    {"Enter", pc_key::enter},
    {"NumpadEnter", pc_key::enter},
    {"Semicolon", pc_key::semicolon},
    {"Quote", pc_key::apostrophe},
    {"Backquote", pc_key::grave},
    {"Backslash", pc_key::backslash},
    {"Comma", pc_key::comma},
    {"Period", pc_key::period},
    {"Slash", pc_key::slash},
    {"Space", pc_key::space},
    {"IntlBackslash", pc_key::key_102},
    {"Home", pc_key::home},
    {"ArrowUp", pc_key::up},
    {"PageUp", pc_key::page_up},
    {"ArrowLeft", pc_key::left},
    {"ArrowRight", pc_key::right},
    {"End", pc_key::end},
    {"ArrowDown", pc_key::down},
    {"PageDown", pc_key::page_down},
    {"Insert", pc_key::insert},
    {"Delete", pc_key::del},
    {"NumpadDivide", pc_key::keypad_divide},
    {"NumpadMultiply", pc_key::keypad_multiply},
    {"NumpadSubtract", pc_key::keypad_minus},
    {"NumpadAdd", pc_key::keypad_plus},
    {"Pause", pc_key::pause},
    {"ScrollLock", pc_key::pause},
};

// The keypad's keys that are cursor keys without NumLock.
static const struct {
    const char* pad;
    pc_key key;
} keypad_keys[] = {
    {"Numpad7", pc_key::home},   {"Numpad8", pc_key::up},        {"Numpad9", pc_key::page_up},
    {"Numpad4", pc_key::left},   {"Numpad5", pc_key::keypad_5},  {"Numpad6", pc_key::right},
    {"Numpad1", pc_key::end},    {"Numpad2", pc_key::down},      {"Numpad3", pc_key::page_down},
    {"Numpad0", pc_key::insert}, {"NumpadDecimal", pc_key::del},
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

// The PC's key at the press's place; false for a key the PC lacks.
static bool pc_key_of(const page_key& k, pc_key* key) {
    for (auto& p : keypad_keys)
        if (k.code == p.pad) return *key = p.key, true;
    int letter = letter_of(k);
    if (letter >= 0) return *key = letter_key(letter), true;
    int digit = numbered(k.code, "Digit");
    if (digit >= 0 && digit <= 9) return *key = digit_key(digit), true;
    int f = numbered(k.code, "F");
    if (f >= 1 && f <= 12) return *key = function_key_of(f), true;
    for (auto& p : placed_keys)
        if (k.code == p.host) return *key = p.key, true;
    return false;
}

// The character the layout types, in code page 437.
static page_press typed(const page_key& k, key_entry* entry) {
    long c = typed_character(k.key);
    int b = c < 0 ? -1 : unicode_to_cp437(static_cast<char32_t>(c));
    if (b <= 0) return page_press::no_key; // a key with no character, or one the code page lacks
    *entry = key_of_character(static_cast<uint8_t>(b));
    return page_press::key;
}

static page_press outcome_of(key_press p, const page_key& k, key_entry* entry) {
    switch (p) {
    case key_press::key: return page_press::key;
    case key_press::host_text: return typed(k, entry);
    default: return page_press::no_key;
    }
}

// The keys the browser keeps, which no program here needs: zoom (Ctrl with
// +, - and 0), history (Alt-Left, Alt-Right), reload (F5, Shift-F5, Ctrl-R),
// full screen (F11) and the developer's tools (F12); their other forms stay
// the PC's.
static bool browsers_key(const page_key& k) {
    static const char* const zoom[] = {"Equal",     "Minus",          "Digit0",
                                       "NumpadAdd", "NumpadSubtract", "Numpad0"};
    const std::string& s = k.code;
    if (k.ctrl && !k.alt) {
        for (const char* z : zoom)
            if (s == z) return true;
        if (letter_of(k) == 'R' - 'A') return true;
    }
    if (k.alt && !k.ctrl && (s == "ArrowLeft" || s == "ArrowRight")) return true;
    bool plain = !k.shift && !k.ctrl && !k.alt;
    return (s == "F5" && !k.ctrl && !k.alt) || (plain && (s == "F11" || s == "F12"));
}

// ---------------------------------------------------------------- presses

page_press map_page_press(const page_key& k, key_entry* entry) {
    const std::string& s = k.code;
    for (const char* m : modifier_codes)
        if (s == m) return page_press::no_key;

    bool enter = s == "Enter" || s == "NumpadEnter";
    if (enter && k.alt) return page_press::full_screen;
    if (s == "PrintScreen") return page_press::screenshot;
    if (s == "F5" && (k.ctrl || k.alt)) return page_press::screenshot;
    if (browsers_key(k)) return page_press::browser;
    if (s == "F6" && !k.shift && !k.ctrl && !k.alt) return page_press::leave_screen;
    if (s == "KeyQ" && k.ctrl && k.alt) return page_press::power_off;

    int pad_digit = numbered(s, "Numpad");
    if (k.alt && pad_digit >= 0 && pad_digit <= 9) {
        add_alt_keypad_digit(alt_code, pad_digit);
        return page_press::no_key;
    }
    // NumLock and Shift turn the keypad between digits and cursor keys; the
    // browser's key says which it is.
    bool on_pad = (pad_digit >= 0 && pad_digit <= 9) || s == "NumpadDecimal";
    if (on_pad && typed_character(k.key) >= 0 && !k.alt && !k.ctrl) return typed(k, entry);

    pc_key key;
    if (pc_key_of(k, &key))
        return outcome_of(press_of(key, key_form(key, k.shift, k.ctrl, k.alt), entry), k, entry);
    int form = key_form(k.shift, k.ctrl, k.alt);
    if (typed_character(k.key) < 0) return page_press::no_key;
    return outcome_of(unplaced_press(form, entry), k, entry);
}

bool map_page_release(const std::string& code, key_entry* entry) {
    if (code != "AltLeft" && code != "AltRight") return false;
    return end_alt_keypad_code(alt_code, entry);
}
