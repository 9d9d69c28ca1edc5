// The window's host-key mapping: what each press gives the machine.
#include <gtest/gtest.h>

#include "window_keys.h"

namespace {

// Checks how SDL key events and typed text become key_entry values. A press goes through
// map_key_press, which either fills in an entry, leaves the character to the text that follows, or
// gives no key; that text goes through map_text, which turns UTF-8 into code page 437 entries.
// Keypad digits pressed with Alt held gather into a code that stays between calls until
// map_key_release sees Alt let go or forget_alt_code drops it, so the order of calls matters in
// those checks.
constexpr press_outcome text = press_outcome::text_follows;
constexpr press_outcome no_key = press_outcome::no_key;
constexpr press_outcome key = press_outcome::key;
constexpr key_kind code = key_kind::code;
constexpr key_kind nothing = key_kind::nothing;
constexpr key_kind brk = key_kind::ctrl_break;

// One press and what it should give. The fields from kind on are compared only when outcome is
// key, and ascii and scan only when kind is code, so rows may leave them at their defaults.
struct press_case {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    press_outcome outcome;
    key_kind kind = code;
    uint8_t ascii = 0, scan = 0;
};

// Starts from a zeroed SDL_Keysym, so the field not set here holds no stray value.
SDL_Keysym keysym(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
    SDL_Keysym k{};
    k.scancode = scancode;
    k.sym = sym;
    k.mod = mod;
    return k;
}

// The expected codes follow runs: F1 to F10 are 59 to 68 plain, from 84 with Shift, 94 with Ctrl
// and 104 with Alt, so Alt-F5 is 108; F11 and F12 lie outside these runs. Alt-1 to Alt-7 are 120
// to 126. Letters go by sym first: the French row has Q's scancode but sym a, and expects A's 1
// and 30. With a Cyrillic sym the scancode decides. no_key differs from key with kind nothing:
// Alt-Pause is the first, Alt-Esc the second. A row with Alt and a keypad digit would start a code
// that outlives the row.
const press_case press_cases[] = {
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, key, code, 13, 28},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, key, code, 13, 28},
    {"Ctrl-Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, key, code, 10, 28},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, key, code, 27, 1},
    {"Alt-Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT, key, nothing},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, key, code, 8, 14},
    {"Alt-Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LALT, key, nothing},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, key, code, 9, 15},
    {"Shift-Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, key, code, 0, 15},
    {"Ctrl-Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RCTRL, key, nothing},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, key, code, 0, 59},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, key, code, 0, 68},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, key, code, 0, 133},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, key, code, 0, 134},
    {"Shift-F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_RSHIFT, key, code, 0, 84},
    {"Ctrl-F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, key, code, 0, 94},
    {"Alt-F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, key, code, 0, 104},
    {"Alt-F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT, key, code, 0, 113},
    {"Alt wins over Ctrl on F5", SDL_SCANCODE_F5, SDLK_F5, KMOD_LALT | KMOD_LCTRL, key, code, 0,
     108},
    {"Shift-F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT, key, code, 0, 136},
    {"Alt-F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_LALT, key, code, 0, 139},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, key, code, 0, 71},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, key, code, 0, 72},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, key, code, 0, 73},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, key, code, 0, 75},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, key, code, 0, 77},
    {"End", SDL_SCANCODE_END, SDLK_END, 0, key, code, 0, 79},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, key, code, 0, 80},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, key, code, 0, 81},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, key, code, 0, 82},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, key, code, 0, 83},
    {"Shift-Home is Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LSHIFT, key, code, 0, 71},
    {"Ctrl-Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, key, code, 0, 115},
    {"Ctrl-Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL, key, code, 0, 116},
    {"Ctrl-End", SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL, key, code, 0, 117},
    {"Ctrl-PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL, key, code, 0, 118},
    {"Ctrl-Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, key, code, 0, 119},
    {"Ctrl-PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL, key, nothing},
    {"Ctrl-Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL, key, nothing},
    {"Ctrl-Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL, key, nothing},
    {"Ctrl-Del", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LCTRL, key, nothing},
    {"Alt-Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT, key, nothing},
    {"keypad 7 without NumLock is Home", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, key, code, 0, 71},
    {"keypad . without NumLock is Del", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, key, code, 0,
     83},
    {"keypad 7 with NumLock types", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, text},
    {"Shift undoes NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM | KMOD_LSHIFT, key, code, 0,
     71},
    {"Ctrl-keypad 1 is Ctrl-End", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM | KMOD_LCTRL, key, code, 0,
     117},
    {"keypad 5 without NumLock", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, key, nothing},
    {"keypad plus types", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, text},
    {"a types", SDL_SCANCODE_A, SDLK_a, 0, text},
    {"Shift-a types", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, text},
    {"digit types", SDL_SCANCODE_5, SDLK_5, 0, text},
    {"Finnish a with dots types", SDL_SCANCODE_APOSTROPHE, 0xE4, 0, text},
    {"AltGr is no Alt", SDL_SCANCODE_2, SDLK_2, KMOD_MODE, text},
    {"Ctrl-A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, key, code, 1, 30},
    {"Ctrl-C", SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, key, code, 3, 46},
    {"Ctrl-Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, key, code, 26, 44},
    {"Ctrl-Shift-A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_LSHIFT, key, code, 1, 30},
    {"Ctrl-digit", SDL_SCANCODE_5, SDLK_5, KMOD_LCTRL, key, nothing},
    {"Alt-A", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, key, code, 0, 30},
    {"right Alt on a US layout is Alt", SDL_SCANCODE_M, SDLK_m, KMOD_RALT, key, code, 0, 50},
    {"Alt-1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, key, code, 0, 120},
    {"Alt-7", SDL_SCANCODE_7, SDLK_7, KMOD_LALT, key, code, 0, 126},
    {"Alt-8", SDL_SCANCODE_8, SDLK_8, KMOD_LALT, key, nothing},
    {"Alt-0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, key, nothing},
    {"Alt-minus", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT, key, nothing},
    {"Alt-equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT, key, nothing},
    {"Alt-comma", SDL_SCANCODE_COMMA, SDLK_COMMA, KMOD_LALT, key, nothing},
    {"Alt with the a-with-dots key", SDL_SCANCODE_APOSTROPHE, 0xE4, KMOD_LALT, key, nothing},
    // The layout decides which key is which letter; a non-Latin layout goes by place.
    {"Ctrl-A on a French layout", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, key, code, 1, 30},
    {"Alt-Z on a German layout", SDL_SCANCODE_Y, SDLK_z, KMOD_LALT, key, code, 0, 44},
    {"Ctrl-A on a Russian layout", SDL_SCANCODE_A, 0x444, KMOD_LCTRL, key, code, 1, 30},
    {"Ctrl-Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, key, brk},
    {"Ctrl-Alt-Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL | KMOD_LALT, key, brk},
    {"Alt-Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LALT, no_key},
    {"Ctrl-ScrollLock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_RCTRL, key, brk},
    {"Pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, no_key},
    {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, no_key},
    {"Ctrl alone", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, no_key},
    {"Alt alone", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, no_key},
    {"a key the PC lacks", SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 0, no_key},
};

TEST(window_keys, presses) {
    for (const press_case& c : press_cases) {
        SCOPED_TRACE(c.name);
        // 0xEE is in no row, so an ascii or scan that the mapping leaves unset shows up as a
        // mismatch, even where 0 is expected.
        key_entry entry{key_kind::code, 0xEE, 0xEE};
        press_outcome outcome = map_key_press(keysym(c.scancode, c.sym, c.mod), &entry);
        // Ends the test on a wrong outcome, while the comparisons further down record a failure
        // and go on to the next row.
        ASSERT_EQ(outcome, c.outcome);
        if (outcome != key) continue;
        EXPECT_EQ(entry.kind, c.kind);
        if (c.kind != code) continue;
        EXPECT_EQ(entry.ascii, c.ascii);
        EXPECT_EQ(entry.scan, c.scan);
    }
}

// Alt held, digits on the keypad, Alt let go: the code's character.
key_entry alt_code(std::initializer_list<SDL_Scancode> digits, bool numlock) {
    // NumLock is a parameter because the digits must count towards the code in either state,
    // though without it and without Alt the same keys are Home, End and the like.
    uint16_t mod = KMOD_LALT | (numlock ? KMOD_NUM : 0);
    key_entry entry{};
    // EXPECT rather than ASSERT, since googletest's ASSERT macros return without a value and this
    // function returns one. The sym is the keypad 0 for every digit, so the code can come out
    // right only if the scancode is read.
    for (SDL_Scancode d : digits)
        EXPECT_EQ(map_key_press(keysym(d, SDLK_KP_0, mod), &entry), no_key);
    key_entry released{key_kind::code, 0xEE, 0xEE};
    // The modifiers are 0, as Alt is already up when it is let go; the release has to be known by
    // its key. It must return true even for codes that give kind nothing.
    EXPECT_TRUE(map_key_release(keysym(SDL_SCANCODE_LALT, SDLK_LALT, 0), &released));
    return released;
}

TEST(window_keys, alt_keypad_codes) {
    // 1, 13, 132, which is 0x84.
    key_entry a_dots = alt_code({SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_2}, true);
    EXPECT_EQ(a_dots.kind, code);
    EXPECT_EQ(a_dots.ascii, 0x84);
    // 97 with NumLock off. It also shows that the previous release cleared its code: carried on
    // from 132, the digits would make 13297, which is 241 mod 256 and not 'a'.
    key_entry a = alt_code({SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_7}, false);
    EXPECT_EQ(a.ascii, 'a');
    EXPECT_EQ(a.kind, code);
    // Counted mod 256: 321 is 65.
    EXPECT_EQ(alt_code({SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_1}, true).ascii, 'A');
    // 253 fits in a byte and still gives nothing, as does 0 below. Both are codes that were typed,
    // so their release returns true, unlike the releases without digits further down.
    EXPECT_EQ(alt_code({SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_3}, true).kind,
              nothing);
    EXPECT_EQ(alt_code({SDL_SCANCODE_KP_0}, true).kind, nothing);

    // Alt let go without keypad digits, or after the code was dropped: no key.
    key_entry entry{};
    // Relies on the last alt_code call having used up its code, so that nothing is waiting here.
    EXPECT_FALSE(map_key_release(keysym(SDL_SCANCODE_LALT, SDLK_LALT, 0), &entry));
    map_key_press(keysym(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LALT), &entry);
    // Without this the waiting 6 would come out at the next release of Alt.
    forget_alt_code();
    EXPECT_FALSE(map_key_release(keysym(SDL_SCANCODE_LALT, SDLK_LALT, 0), &entry));
    // Letting go of another key does not end the code.
    map_key_press(keysym(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LALT), &entry);
    // In real typing each digit key comes up before Alt does, so this release has to return false
    // and keep the 6.
    EXPECT_FALSE(map_key_release(keysym(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LALT), &entry));
    // The digit was pressed with the left Alt's modifier, yet the right Alt's release ends the
    // code too.
    EXPECT_TRUE(map_key_release(keysym(SDL_SCANCODE_RALT, SDLK_RALT, 0), &entry));
    EXPECT_EQ(entry.ascii, 6);
}

TEST(window_keys, typed_text_in_code_page_437) {
    // A character without a place in the code page is left out, not replaced: x, euro sign, 5
    // gives two bytes. That literal is split before the 5 because 5 is a hex digit and would
    // otherwise be read as part of the \xAC escape.
    struct text_case {
        const char* utf8;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a", {'a'}},
        {"\xC3\xA4\xC3\xB6", {0x84, 0x94}}, // a and o with dots
        {"\xC3\x84\xC3\x96", {0x8E, 0x99}}, // the capitals
        {"x\xE2\x82\xAC"
         "5",
         {'x', '5'}},                       // the euro sign has no place in it
        {"\xC3\xA9\xC2\xBD", {0x82, 0xAB}}, // e acute, one half
        {"\xFF", {}},                       // not UTF-8
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.utf8);
        key_entry keys[most_text_keys];
        int n = map_text(c.utf8, keys, most_text_keys);
        // Must stop the test on a mismatch, because the loop below indexes bytes up to n and a
        // larger n would read past its end. For the text that is not UTF-8, n is 0 and the loop
        // does not run.
        ASSERT_EQ(n, static_cast<int>(c.bytes.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(keys[i].kind, code);
            EXPECT_EQ(keys[i].ascii, c.bytes[i]);
        }
    }
    // Room for two of the three characters: the count returned is what was stored, not what the
    // text would need.
    key_entry two[2];
    EXPECT_EQ(map_text("abc", two, 2), 2) << "never more keys than room";
}

} // namespace
