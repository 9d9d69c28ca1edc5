// The page's key mapping: what each browser key press gives the machine, the
// same PC keys as the window's for the same keys.
#include <gtest/gtest.h>

#include "web_keys.h"

namespace {

// Runs browser key presses through map_page_press and compares the outcome and, where that is key,
// the key_entry it fills in. The table test takes one press a row and ends at the first wrong
// outcome. The second test follows a character code typed on the keypad with Alt held: the digits
// gather between calls, so its presses, releases and forget_page_alt_code depend on their order.
constexpr page_press key = page_press::key;
constexpr page_press no_key = page_press::no_key;
constexpr key_kind code = key_kind::code;
constexpr key_kind nothing = key_kind::nothing;
constexpr key_kind brk = key_kind::ctrl_break;
// Bits, so that a row can hold several: ctrl | alt is 6. The enum is unscoped, so the result is an
// int and fits press_case::mod.
enum mods : int { none = 0, shift = 1, ctrl = 2, alt = 4 };

struct press_case {
    const char* name;
    const char* code_name; // KeyboardEvent.code
    const char* key_name;  // KeyboardEvent.key
    int mod;
    page_press outcome;
    // Compared only when outcome is key, and ascii and scan only when kind is code as well; other
    // rows leave them out.
    key_kind kind = code;
    uint8_t ascii = 0, scan = 0;
};

// Plain typed characters expect their code page 437 byte with scan 0: UTF-8 C3 A4 becomes 0x84.
// Ctrl with a letter expects its place in the alphabet, so Ctrl-Q is 17; that row's key_name is
// Cyrillic, so the letter has to come from code_name. Keypad 4 is the other way round: code_name
// stays Numpad4, and key_name, ArrowLeft or 4, tells whether NumLock is on. Function keys count up
// from a base for each modifier: Shift-F1 is 84, so Shift-F6 is 89.
const press_case press_cases[] = {
    {"a", "KeyA", "a", none, key, code, 'a', 0},
    {"Shift-A", "KeyA", "A", shift, key, code, 'A', 0},
    {"a with dots, Finnish layout", "Quote", "\xc3\xa4", none, key, code, 0x84, 0},
    {"o with dots, Finnish layout", "Semicolon", "\xc3\xb6", none, key, code, 0x94, 0},
    {"A with dots", "Quote", "\xc3\x84", shift, key, code, 0x8E, 0},
    {"euro sign (not in the code page)", "KeyE", "\xe2\x82\xac", none, no_key},
    {"Ctrl-A", "KeyA", "a", ctrl, key, code, 1, 30},
    {"Alt-A", "KeyA", "a", alt, key, code, 0, 30},
    {"Ctrl-Q on a Cyrillic layout", "KeyQ", "\xd0\xb9", ctrl, key, code, 17, 16},
    {"Alt-1", "Digit1", "1", alt, key, code, 0, 120},
    {"Alt-8 gives nothing", "Digit8", "8", alt, key, nothing},
    {"Ctrl-Space", "Space", " ", ctrl, key, code, ' ', 57},
    {"Enter", "Enter", "Enter", none, key, code, 13, 28},
    {"keypad Enter", "NumpadEnter", "Enter", none, key, code, 13, 28},
    {"Ctrl-Enter", "Enter", "Enter", ctrl, key, code, 10, 28},
    {"Alt-Enter is the page's", "Enter", "Enter", alt, page_press::full_screen},
    {"Esc", "Escape", "Escape", none, key, code, 27, 1},
    {"Backspace", "Backspace", "Backspace", none, key, code, 8, 14},
    {"Ctrl-Backspace", "Backspace", "Backspace", ctrl, key, code, 127, 14},
    {"Tab", "Tab", "Tab", none, key, code, 9, 15},
    {"Shift-Tab", "Tab", "Tab", shift, key, code, 0, 15},
    {"F1", "F1", "F1", none, key, code, 0, 59},
    {"Shift-F1", "F1", "F1", shift, key, code, 0, 84},
    {"Ctrl-F10", "F10", "F10", ctrl, key, code, 0, 103},
    {"Alt-F1", "F1", "F1", alt, key, code, 0, 104},
    {"Alt-F12", "F12", "F12", alt, key, code, 0, 140},
    {"Left", "ArrowLeft", "ArrowLeft", none, key, code, 0, 75},
    {"Ctrl-Left", "ArrowLeft", "ArrowLeft", ctrl, key, code, 0, 115},
    {"Ctrl-Up gives nothing", "ArrowUp", "ArrowUp", ctrl, key, nothing},
    {"Ctrl-Home", "Home", "Home", ctrl, key, code, 0, 119},
    {"keypad 4 without NumLock", "Numpad4", "ArrowLeft", none, key, code, 0, 75},
    {"keypad 4 with NumLock", "Numpad4", "4", none, key, code, '4', 0},
    {"keypad Del without NumLock", "NumpadDecimal", "Delete", none, key, code, 0, 83},
    {"keypad plus", "NumpadAdd", "+", none, key, code, '+', 0},
    {"Ctrl-Break", "Pause", "Cancel", ctrl, key, brk},
    {"Ctrl-Alt-Break", "Pause", "Cancel", ctrl | alt, key, brk},
    {"Alt-Pause", "Pause", "Pause", alt, no_key},
    {"Pause alone", "Pause", "Pause", none, no_key},
    {"Shift alone", "ShiftLeft", "Shift", shift, no_key},
    {"Print Screen is the page's", "PrintScreen", "PrintScreen", none, page_press::screenshot},
    {"Ctrl-Alt-Q switches off", "KeyQ", "q", ctrl | alt, page_press::power_off},
    // No keyboard trap: the browser keeps zoom, history and reload, F6 leaves
    // the screen for the page's controls, Tab stays the PC's.
    {"Ctrl-plus zooms", "Equal", "+", ctrl | shift, page_press::browser},
    {"Ctrl-minus zooms", "Minus", "-", ctrl, page_press::browser},
    {"Ctrl-0 zooms back", "Digit0", "0", ctrl, page_press::browser},
    {"Ctrl-keypad plus zooms", "NumpadAdd", "+", ctrl, page_press::browser},
    {"Alt-Left goes back", "ArrowLeft", "ArrowLeft", alt, page_press::browser},
    {"Alt-Right goes forward", "ArrowRight", "ArrowRight", alt, page_press::browser},
    {"F5 reloads", "F5", "F5", none, page_press::browser},
    {"Ctrl-R reloads", "KeyR", "r", ctrl, page_press::browser},
    {"F11 is the browser's full screen", "F11", "F11", none, page_press::browser},
    {"F12 its tools", "F12", "F12", none, page_press::browser},
    {"Ctrl-F5 saves the picture, as in the window", "F5", "F5", ctrl, page_press::screenshot},
    {"Alt-F5 too", "F5", "F5", alt, page_press::screenshot},
    {"F6 leaves the screen", "F6", "F6", none, page_press::leave_screen},
    {"Shift-F6 is the PC's", "F6", "F6", shift, key, code, 0, 89},
    {"Tab is the PC's", "Tab", "Tab", none, key, code, 9, 15},
    {"Ctrl-E is the PC's", "KeyE", "e", ctrl, key, code, 5, 18},
    {"Alt-Up is the PC's (nothing)", "ArrowUp", "ArrowUp", alt, key, nothing},
};

TEST(web_keys, each_press_gives_its_pc_key) {
    for (const press_case& c : press_cases) {
        SCOPED_TRACE(c.name);
        // No row expects 0xFF, so a mapping that leaves ascii or scan unset fails instead of
        // passing on a leftover 0.
        key_entry entry{key_kind::code, 0xFF, 0xFF};
        page_key k{c.code_name, c.key_name, (c.mod & shift) != 0, (c.mod & ctrl) != 0,
                   (c.mod & alt) != 0};
        ASSERT_EQ(map_page_press(k, &entry), c.outcome);
        if (c.outcome != key) continue;
        EXPECT_EQ(entry.kind, c.kind);
        if (c.kind != code) continue;
        EXPECT_EQ(entry.ascii, c.ascii);
        EXPECT_EQ(entry.scan, c.scan);
    }
}

TEST(web_keys, an_alt_keypad_code_types_its_character_when_alt_is_let_go) {
    key_entry entry{};
    // The key text is 1 in all three presses while the code names differ, so the digits must come
    // from the code names: 1, 13, 132. Read from the text they would make 111. Each press gives
    // no_key, as the character comes with the release.
    for (const char* digit : {"Numpad1", "Numpad3", "Numpad2"})
        ASSERT_EQ(map_page_press({digit, "1", false, false, true}, &entry), no_key);
    // The release hands over the gathered code and clears it, which the second release below
    // relies on.
    ASSERT_TRUE(map_page_release("AltLeft", &entry));
    EXPECT_EQ(entry.kind, code);
    EXPECT_EQ(entry.ascii, 132); // a with dots
    EXPECT_EQ(entry.scan, 0);
    EXPECT_FALSE(map_page_release("AltLeft", &entry)); // nothing typed since
    // A code lost with the keyboard gives nothing.
    map_page_press({"Numpad6", "6", false, false, true}, &entry);
    // Drops the waiting 6; without this call the release would still have a code to type.
    forget_page_alt_code();
    EXPECT_FALSE(map_page_release("AltRight", &entry));
}

} // namespace
