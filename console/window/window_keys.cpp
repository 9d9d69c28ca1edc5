// Host keys to PC keys: SDL's names for the keys onto the PC's keys, whose
// forms come from the PC's table (pc.h); characters from the host's text input.
#include "window_keys.h"

#include <string>

#include "code_page.h"
#include "key_names.h"

// ---------------------------------------------------------------- tables

// The PC's keys by their place (SDL's scan code); the letters go by the
// layout's letter first (letter_of), the keypad by keypad_keys.
static const struct {
    SDL_Scancode host;
    pc_key key;
} placed_keys[] = {
    {SDL_SCANCODE_ESCAPE, pc_key::esc},
    {SDL_SCANCODE_MINUS, pc_key::minus},
    {SDL_SCANCODE_EQUALS, pc_key::equals},
    {SDL_SCANCODE_BACKSPACE, pc_key::backspace},
    {SDL_SCANCODE_TAB, pc_key::tab},
    {SDL_SCANCODE_LEFTBRACKET, pc_key::left_bracket},
    {SDL_SCANCODE_RIGHTBRACKET, pc_key::right_bracket},
    {SDL_SCANCODE_RETURN, pc_key::enter},
    {SDL_SCANCODE_RETURN2, pc_key::enter},
    {SDL_SCANCODE_KP_ENTER, pc_key::enter},
    {SDL_SCANCODE_SEMICOLON, pc_key::semicolon},
    {SDL_SCANCODE_APOSTROPHE, pc_key::apostrophe},
    {SDL_SCANCODE_GRAVE, pc_key::grave},
    {SDL_SCANCODE_BACKSLASH, pc_key::backslash},
    {SDL_SCANCODE_NONUSHASH, pc_key::backslash},
    {SDL_SCANCODE_COMMA, pc_key::comma},
    {SDL_SCANCODE_PERIOD, pc_key::period},
    {SDL_SCANCODE_SLASH, pc_key::slash},
    {SDL_SCANCODE_SPACE, pc_key::space},
    {SDL_SCANCODE_NONUSBACKSLASH, pc_key::key_102},
    {SDL_SCANCODE_F11, pc_key::f11},
    {SDL_SCANCODE_F12, pc_key::f12},
    {SDL_SCANCODE_HOME, pc_key::home},
    {SDL_SCANCODE_UP, pc_key::up},
    {SDL_SCANCODE_PAGEUP, pc_key::page_up},
    {SDL_SCANCODE_LEFT, pc_key::left},
    {SDL_SCANCODE_RIGHT, pc_key::right},
    {SDL_SCANCODE_END, pc_key::end},
    {SDL_SCANCODE_DOWN, pc_key::down},
    {SDL_SCANCODE_PAGEDOWN, pc_key::page_down},
    {SDL_SCANCODE_INSERT, pc_key::insert},
    {SDL_SCANCODE_DELETE, pc_key::del},
    {SDL_SCANCODE_KP_DIVIDE, pc_key::keypad_divide},
    {SDL_SCANCODE_KP_MULTIPLY, pc_key::keypad_multiply},
    {SDL_SCANCODE_KP_MINUS, pc_key::keypad_minus},
    {SDL_SCANCODE_KP_PLUS, pc_key::keypad_plus},
    {SDL_SCANCODE_PAUSE, pc_key::pause},
    {SDL_SCANCODE_SCROLLLOCK, pc_key::pause},
};

// The keypad's keys that are cursor keys without NumLock.
static const struct {
    SDL_Scancode pad;
    pc_key key;
} keypad_keys[] = {
    {SDL_SCANCODE_KP_7, pc_key::home},      {SDL_SCANCODE_KP_8, pc_key::up},
    {SDL_SCANCODE_KP_9, pc_key::page_up},   {SDL_SCANCODE_KP_4, pc_key::left},
    {SDL_SCANCODE_KP_5, pc_key::keypad_5},  {SDL_SCANCODE_KP_6, pc_key::right},
    {SDL_SCANCODE_KP_1, pc_key::end},       {SDL_SCANCODE_KP_2, pc_key::down},
    {SDL_SCANCODE_KP_3, pc_key::page_down}, {SDL_SCANCODE_KP_0, pc_key::insert},
    {SDL_SCANCODE_KP_PERIOD, pc_key::del},
};

// ---------------------------------------------------------------- state

// An Alt-keypad code being typed.
static alt_keypad_code alt_code;

void forget_alt_code() {
    alt_code = alt_keypad_code{};
}

// ---------------------------------------------------------------- presses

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

static press_outcome outcome_of(key_press p) {
    switch (p) {
    case key_press::key: return press_outcome::key;
    case key_press::host_text: return press_outcome::text_follows;
    default: return press_outcome::no_key;
    }
}

// The PC's key at the press's place; false for a key the PC lacks.
static bool pc_key_of(const SDL_Keysym& key, pc_key* k) {
    SDL_Scancode s = key.scancode;
    for (auto& p : keypad_keys)
        if (s == p.pad) return *k = p.key, true;
    int letter = letter_of(key);
    if (letter >= 0) return *k = letter_key(letter), true;
    if (row_digit(s) >= 0) return *k = digit_key(row_digit(s)), true;
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10)
        return *k = function_key_of(s - SDL_SCANCODE_F1 + 1), true;
    for (auto& p : placed_keys)
        if (s == p.host) return *k = p.key, true;
    return false;
}

press_outcome map_key_press(const SDL_Keysym& key, key_entry* entry) {
    bool shift = (key.mod & KMOD_SHIFT) != 0, ctrl = (key.mod & KMOD_CTRL) != 0,
         alt = (key.mod & KMOD_ALT) != 0; // AltGr comes as KMOD_MODE: it types characters
    SDL_Scancode s = key.scancode;
    if (modifier_alone(s)) return press_outcome::no_key;

    int pad_digit = keypad_digit(s);
    if (alt && pad_digit >= 0) {
        add_alt_keypad_digit(alt_code, pad_digit);
        return press_outcome::no_key;
    }
    // NumLock and Shift each turn the keypad between digits and cursor keys.
    bool numeric = ((key.mod & KMOD_NUM) != 0) != shift;
    bool on_pad = pad_digit >= 0 || s == SDL_SCANCODE_KP_PERIOD;
    if (on_pad && numeric && !alt && !ctrl) return press_outcome::text_follows;

    pc_key k;
    if (pc_key_of(key, &k)) return outcome_of(press_of(k, key_form(k, shift, ctrl, alt), entry));
    int form = key_form(shift, ctrl, alt);
    bool types = key.sym >= ' ' && key.sym < SDLK_SCANCODE_MASK;
    return types ? outcome_of(unplaced_press(form, entry)) : press_outcome::no_key;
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
        if (b <= 0) continue;
        entries[count++] = key_of_character(static_cast<uint8_t>(b));
    }
    return count;
}
