// Host keys to PC keys: scan codes of the keys without a character and of the
// Ctrl and Alt forms, character codes from the host's text input.
#include "window_keys.h"

#include <string>

#include "code_page.h"
#include "key_names.h"

// ---------------------------------------------------------------- tables

// The cursor keys, in the separate block and on the keypad. ctrl_scan 0: the
// Ctrl form yields nothing.
struct cursor_key {
    // One row serves both keys, but the loop in map_key_press lets only pad turn into a digit.
    SDL_Scancode block, pad;
    uint8_t scan, ctrl_scan;
};
static const cursor_key cursor_keys[] = {
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, scan_home, scan_ctrl_home},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, scan_up, 0},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, scan_page_up, 0},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, scan_left, scan_ctrl_left},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, scan_right, scan_ctrl_right},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, scan_end, scan_ctrl_end},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, scan_down, 0},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, scan_page_down, scan_ctrl_page_down},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, scan_insert, 0},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, scan_delete, 0},
};

// ---------------------------------------------------------------- state

// An Alt-keypad code being typed.
static alt_keypad_code alt_code;

void forget_alt_code() {
    alt_code = alt_keypad_code{};
}

// ---------------------------------------------------------------- presses

static key_entry code_key(uint8_t ascii, uint8_t scan) {
    return {key_kind::code, ascii, scan};
}

static press_outcome gives(key_entry* entry, key_entry key) {
    *entry = key;
    return press_outcome::key;
}

// Still press_outcome::key: the caller gets an entry of kind nothing, where no_key leaves *entry
// unwritten.
static press_outcome gives_nothing(key_entry* entry) {
    return gives(entry, {key_kind::nothing, 0, 0});
}

// AltGr comes as its own modifier (KMOD_MODE), not as Alt: it types characters.
struct modifier_keys {
    bool shift, ctrl, alt;
    int form() const { return key_form(shift, ctrl, alt); }
};

// The letter a key stands for on the host's layout, 0 to 25; the key's place
// where the layout has no Latin letters; -1 for no letter.
static int letter_of(const SDL_Keysym& key) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return key.sym - SDLK_a;
    // A Cyrillic key at A's place has a sym above 0x7F and counts as letter 0; the comma at M's
    // place on a French layout is below 0x80 and stays no letter.
    bool latin = key.sym < 0x80;
    if (!latin && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return key.scancode - SDL_SCANCODE_A;
    return -1;
}

// A digit of the row above the letters, by place: 1 to 9, 0 for the 0 key, -1 for none.
static int row_digit(SDL_Scancode scancode) {
    // SDL numbers the 0 key after 9, so the difference alone would make it 10.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return scancode - SDL_SCANCODE_1 + 1;
    return scancode == SDL_SCANCODE_0 ? 0 : -1;
}

static int keypad_digit(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return scancode - SDL_SCANCODE_KP_1 + 1;
    return scancode == SDL_SCANCODE_KP_0 ? 0 : -1;
}

static bool modifier_alone(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
           s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_MODE;
}

// Keys the text input types, and what their Ctrl and Alt forms give.
static press_outcome character_key(const SDL_Keysym& key, modifier_keys mods, key_entry* entry) {
    // A sym with SDLK_SCANCODE_MASK set stands for no character. The place counts as well, so a
    // key there is taken even when its sym fails the first test. Enter, Esc, Backspace and Tab lie
    // in the same range of places, but map_key_press has returned for them already.
    bool types = (key.sym >= ' ' && key.sym < SDLK_SCANCODE_MASK) ||
                 (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_SLASH) ||
                 key.scancode == SDL_SCANCODE_NONUSBACKSLASH;
    if (!types) return press_outcome::no_key;
    // Ahead of the letter and digit rules, which would give Ctrl+Space nothing and hand Alt+Space
    // on as digit -1.
    if (key.scancode == SDL_SCANCODE_SPACE && (mods.alt || mods.ctrl))
        return gives(entry, code_key(' ', scan_space));
    int letter = letter_of(key);
    // Alt is asked first, so Ctrl and Alt together give the Alt form: for a letter, character 0
    // and its scan code.
    if (mods.alt) {
        if (letter >= 0) return gives(entry, code_key(0, letter_scan[letter]));
        return gives(entry, alt_digit_key(row_digit(key.scancode)));
    }
    if (mods.ctrl) {
        // Ctrl+A gives 1 and Ctrl+Z 26, letter being 0 to 25.
        if (letter >= 0)
            return gives(entry, code_key(static_cast<uint8_t>(letter + 1), letter_scan[letter]));
        return gives_nothing(entry);
    }
    return press_outcome::text_follows;
}

// The order of the checks decides: function and named keys first, then Alt-keypad digits, then the
// cursor keys, and character_key for what is left.
press_outcome map_key_press(const SDL_Keysym& key, key_entry* entry) {
    modifier_keys mods{(key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0,
                       (key.mod & KMOD_ALT) != 0};
    SDL_Scancode s = key.scancode;
    if (modifier_alone(s)) return press_outcome::no_key;

    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10)
        return gives(entry, function_key(s - SDL_SCANCODE_F1 + 1, mods.form()));
    if (s == SDL_SCANCODE_F11 || s == SDL_SCANCODE_F12)
        return gives(entry, function_key(s - SDL_SCANCODE_F11 + 11, mods.form()));

    switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
        if (mods.alt) return gives_nothing(entry);
        return gives(entry, code_key(mods.ctrl ? ctrl_char('J') : char_enter, scan_enter));
    case SDL_SCANCODE_ESCAPE:
        if (mods.alt) return gives_nothing(entry);
        return gives(entry, code_key(char_esc, scan_esc));
    case SDL_SCANCODE_BACKSPACE:
        if (mods.alt) return gives_nothing(entry);
        return gives(entry, code_key(mods.ctrl ? 127 : char_backspace, scan_backspace));
    case SDL_SCANCODE_TAB:
        if (mods.alt || mods.ctrl) return gives_nothing(entry);
        // Shift+Tab keeps the scan code and drops the character, which is what tells it from Tab.
        return gives(entry, code_key(mods.shift ? 0 : char_tab, scan_tab));
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_SCROLLLOCK:
        if (mods.ctrl) return gives(entry, {key_kind::ctrl_break, 0, 0});
        return press_outcome::no_key;
    // Their syms carry SDLK_SCANCODE_MASK, so character_key would call them no key.
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS:
        if (mods.alt || mods.ctrl) return gives_nothing(entry);
        return press_outcome::text_follows;
    default: break;
    }

    int pad_digit = keypad_digit(s);
    // Must come before the cursor table, where Alt with keypad 7 would match Home and give
    // nothing. The digit counts whatever NumLock says; the finished code is asked for when Alt is
    // released.
    if (mods.alt && pad_digit >= 0) {
        add_alt_keypad_digit(alt_code, pad_digit);
        return press_outcome::no_key;
    }
    // NumLock and Shift each turn the keypad between digits and cursor keys.
    bool numeric = ((key.mod & KMOD_NUM) != 0) != mods.shift;
    // The keypad's 5 has no row in cursor_keys, so its form without a digit is settled here.
    if (s == SDL_SCANCODE_KP_5) {
        if (numeric && !mods.alt && !mods.ctrl) return press_outcome::text_follows;
        return gives_nothing(entry);
    }
    for (const cursor_key& c : cursor_keys) {
        if (s != c.block && s != c.pad) continue;
        // The separate block ignores NumLock. Ctrl overrides it on the keypad: Ctrl with keypad 7
        // gives scan_ctrl_home even with NumLock on.
        if (s == c.pad && numeric && !mods.alt && !mods.ctrl) return press_outcome::text_follows;
        if (mods.alt) return gives_nothing(entry);
        if (mods.ctrl)
            return c.ctrl_scan ? gives(entry, code_key(0, c.ctrl_scan)) : gives_nothing(entry);
        return gives(entry, code_key(0, c.scan));
    }
    return character_key(key, mods, entry);
}

bool map_key_release(const SDL_Keysym& key, key_entry* entry) {
    // Either Alt key ends the code; letting go of other keys leaves the digits typed so far.
    if (key.scancode != SDL_SCANCODE_LALT && key.scancode != SDL_SCANCODE_RALT) return false;
    return end_alt_keypad_code(alt_code, entry);
}

// ---------------------------------------------------------------- text

int map_text(const char* utf8, key_entry* entries, int capacity) {
    std::string s(utf8);
    int count = 0;
    size_t at = 0;
    while (at < s.size() && count < capacity) {
        long c = next_utf8(s, &at);
        int b = c < 0 ? -1 : unicode_to_cp437(static_cast<char32_t>(c));
        // Drops what gave no code page character, and also 0, since a character of 0 marks a key
        // without one. At capacity the rest of the text is left out.
        if (b <= 0) continue;
        // Scan code 0: text input does not tell which key typed it.
        entries[count++] = code_key(static_cast<uint8_t>(b), 0);
    }
    return count;
}
