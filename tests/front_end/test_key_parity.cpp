// One press, three front ends: the window (SDL's key names), the page
// (KeyboardEvent.code and .key) and the terminal (the bytes xterm sends) must
// give the same PC key, for every key a person can press in all three.
// The expected codes are the PC's, written as numbers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "terminal_keys.h"
#include "web_keys.h"
#include "window_keys.h"

namespace {

// Each modifier is SDL's bit for the left-hand key alone. The window mapping gets these bits as
// they are, while page_keys tests them one by one, so a row may join them with | as Ctrl-Alt-F5
// does.
constexpr uint16_t none = 0, shift = KMOD_LSHIFT, ctrl = KMOD_LCTRL, alt = KMOD_LALT;

// One row holds the same press in the form each front end receives it, and the single PC key that
// all of them must give. The text fields are borrowed pointers: rows built at run time point into
// std::string objects, which have to outlive the row.
struct press {
    const char* name;
    // The scancode tells the key's place on the keyboard and sym what the layout puts there, so
    // the two can differ: the ä row has the apostrophe's scancode with sym 0xE4.
    SDL_Scancode scancode;
    // Shift does not change sym: the Shift-Q row has SDLK_q, and the capital stands only in key
    // and bytes.
    SDL_Keycode sym;
    uint16_t mod;
    const char* code;  // KeyboardEvent.code
    const char* key;   // KeyboardEvent.key, and the window's text where the press types
    const char* bytes; // what xterm sends; "" for its NUL
    // A row of kind nothing still expects one entry, with both numbers 0, because same_key fails
    // an empty list.
    key_kind kind;
    // Both numbers are compared, so a row has to give the scan as well: a plain a is 97 with scan
    // 0, but Ctrl-A is 1 with scan 30.
    uint8_t ascii, scan;
};

// Short names that keep the table's rows on one line. A bare code in a row is this key kind, not
// the member press::code, which holds the browser's name for the key.
constexpr key_kind code = key_kind::code, nothing = key_kind::nothing, brk = key_kind::ctrl_break;

// clang-format off
const press presses[] = {
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, none, "Enter", "Enter", "\r", code, 13, 28},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, none, "Escape", "Escape", "\x1b", code, 27, 1},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, none, "Backspace", "Backspace", "\x7f", code, 8, 14},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, none, "Tab", "Tab", "\t", code, 9, 15},
    {"Shift-Tab", SDL_SCANCODE_TAB, SDLK_TAB, shift, "Tab", "Tab", "\x1b[Z", code, 0, 15},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, none, "F1", "F1", "\x1bOP", code, 0, 59},
    {"F2", SDL_SCANCODE_F2, SDLK_F2, none, "F2", "F2", "\x1bOQ", code, 0, 60},
    {"F3", SDL_SCANCODE_F3, SDLK_F3, none, "F3", "F3", "\x1bOR", code, 0, 61},
    {"F4", SDL_SCANCODE_F4, SDLK_F4, none, "F4", "F4", "\x1bOS", code, 0, 62},
    {"F5", SDL_SCANCODE_F5, SDLK_F5, none, "F5", "F5", "\x1b[15~", code, 0, 63},
    {"F6", SDL_SCANCODE_F6, SDLK_F6, none, "F6", "F6", "\x1b[17~", code, 0, 64},
    {"F7", SDL_SCANCODE_F7, SDLK_F7, none, "F7", "F7", "\x1b[18~", code, 0, 65},
    {"F8", SDL_SCANCODE_F8, SDLK_F8, none, "F8", "F8", "\x1b[19~", code, 0, 66},
    {"F9", SDL_SCANCODE_F9, SDLK_F9, none, "F9", "F9", "\x1b[20~", code, 0, 67},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, none, "F10", "F10", "\x1b[21~", code, 0, 68},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, none, "F11", "F11", "\x1b[23~", code, 0, 133},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, none, "F12", "F12", "\x1b[24~", code, 0, 134},
    {"Shift-F1", SDL_SCANCODE_F1, SDLK_F1, shift, "F1", "F1", "\x1b[1;2P", code, 0, 84},
    {"Ctrl-F1", SDL_SCANCODE_F1, SDLK_F1, ctrl, "F1", "F1", "\x1b[1;5P", code, 0, 94},
    {"Alt-F1", SDL_SCANCODE_F1, SDLK_F1, alt, "F1", "F1", "\x1b[1;3P", code, 0, 104},
    {"Shift-F5", SDL_SCANCODE_F5, SDLK_F5, shift, "F5", "F5", "\x1b[15;2~", code, 0, 88},
    {"Ctrl-F5", SDL_SCANCODE_F5, SDLK_F5, ctrl, "F5", "F5", "\x1b[15;5~", code, 0, 98},
    {"Alt-F5", SDL_SCANCODE_F5, SDLK_F5, alt, "F5", "F5", "\x1b[15;3~", code, 0, 108},
    {"Ctrl-Alt-F5", SDL_SCANCODE_F5, SDLK_F5, ctrl | alt, "F5", "F5", "\x1b[15;7~", code, 0, 108},
    {"Alt-F10", SDL_SCANCODE_F10, SDLK_F10, alt, "F10", "F10", "\x1b[21;3~", code, 0, 113},
    {"Shift-F11", SDL_SCANCODE_F11, SDLK_F11, shift, "F11", "F11", "\x1b[23;2~", code, 0, 135},
    {"Ctrl-F11", SDL_SCANCODE_F11, SDLK_F11, ctrl, "F11", "F11", "\x1b[23;5~", code, 0, 137},
    {"Alt-F11", SDL_SCANCODE_F11, SDLK_F11, alt, "F11", "F11", "\x1b[23;3~", code, 0, 139},
    {"Shift-F12", SDL_SCANCODE_F12, SDLK_F12, shift, "F12", "F12", "\x1b[24;2~", code, 0, 136},
    {"Ctrl-F12", SDL_SCANCODE_F12, SDLK_F12, ctrl, "F12", "F12", "\x1b[24;5~", code, 0, 138},
    {"Alt-F12", SDL_SCANCODE_F12, SDLK_F12, alt, "F12", "F12", "\x1b[24;3~", code, 0, 140},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, none, "Home", "Home", "\x1b[H", code, 0, 71},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, none, "ArrowUp", "ArrowUp", "\x1b[A", code, 0, 72},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, none, "PageUp", "PageUp", "\x1b[5~", code, 0, 73},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, none, "ArrowLeft", "ArrowLeft", "\x1b[D", code, 0, 75},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, none, "ArrowRight", "ArrowRight", "\x1b[C", code, 0, 77},
    {"End", SDL_SCANCODE_END, SDLK_END, none, "End", "End", "\x1b[F", code, 0, 79},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, none, "ArrowDown", "ArrowDown", "\x1b[B", code, 0, 80},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, none, "PageDown", "PageDown", "\x1b[6~", code, 0, 81},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, none, "Insert", "Insert", "\x1b[2~", code, 0, 82},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, none, "Delete", "Delete", "\x1b[3~", code, 0, 83},
    {"Shift-Up", SDL_SCANCODE_UP, SDLK_UP, shift, "ArrowUp", "ArrowUp", "\x1b[1;2A", code, 0, 72},
    {"Ctrl-Home", SDL_SCANCODE_HOME, SDLK_HOME, ctrl, "Home", "Home", "\x1b[1;5H", code, 0, 119},
    {"Ctrl-Left", SDL_SCANCODE_LEFT, SDLK_LEFT, ctrl, "ArrowLeft", "ArrowLeft", "\x1b[1;5D", code, 0, 115},
    {"Ctrl-Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, ctrl, "ArrowRight", "ArrowRight", "\x1b[1;5C", code, 0, 116},
    {"Ctrl-End", SDL_SCANCODE_END, SDLK_END, ctrl, "End", "End", "\x1b[1;5F", code, 0, 117},
    {"Ctrl-PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, ctrl, "PageDown", "PageDown", "\x1b[6;5~", code, 0, 118},
    {"Ctrl-Up", SDL_SCANCODE_UP, SDLK_UP, ctrl, "ArrowUp", "ArrowUp", "\x1b[1;5A", nothing, 0, 0},
    {"Ctrl-PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, ctrl, "PageUp", "PageUp", "\x1b[5;5~", nothing, 0, 0},
    {"Ctrl-Del", SDL_SCANCODE_DELETE, SDLK_DELETE, ctrl, "Delete", "Delete", "\x1b[3;5~", nothing, 0, 0},
    {"Alt-Left", SDL_SCANCODE_LEFT, SDLK_LEFT, alt, "ArrowLeft", "ArrowLeft", "\x1b[1;3D", nothing, 0, 0},
    {"Alt-PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, alt, "PageDown", "PageDown", "\x1b[6;3~", nothing, 0, 0},
    {"a", SDL_SCANCODE_A, SDLK_a, none, "KeyA", "a", "a", code, 97, 0},
    {"Shift-Q", SDL_SCANCODE_Q, SDLK_q, shift, "KeyQ", "Q", "Q", code, 81, 0},
    {"ä", SDL_SCANCODE_APOSTROPHE, 0xE4, none, "Quote", "ä", "\xc3\xa4", code, 132, 0},
    {"5", SDL_SCANCODE_5, SDLK_5, none, "Digit5", "5", "5", code, 53, 0},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, none, "Space", " ", " ", code, 32, 0},
    {"Ctrl-A", SDL_SCANCODE_A, SDLK_a, ctrl, "KeyA", "a", "\x01", code, 1, 30},
    {"Ctrl-C", SDL_SCANCODE_C, SDLK_c, ctrl, "KeyC", "c", "\x03", code, 3, 46},
    {"Ctrl-P", SDL_SCANCODE_P, SDLK_p, ctrl, "KeyP", "p", "\x10", code, 16, 25},
    {"Ctrl-Z", SDL_SCANCODE_Z, SDLK_z, ctrl, "KeyZ", "z", "\x1a", code, 26, 44},
    {"Ctrl-Space", SDL_SCANCODE_SPACE, SDLK_SPACE, ctrl, "Space", " ", "", code, 32, 57},
    {"Alt-A", SDL_SCANCODE_A, SDLK_a, alt, "KeyA", "a", "\x1b" "a", code, 0, 30},
    {"Alt-M", SDL_SCANCODE_M, SDLK_m, alt, "KeyM", "m", "\x1bm", code, 0, 50},
    {"Alt-X", SDL_SCANCODE_X, SDLK_x, alt, "KeyX", "x", "\x1bx", code, 0, 45},
    {"Alt-1", SDL_SCANCODE_1, SDLK_1, alt, "Digit1", "1", "\x1b" "1", code, 0, 120},
    {"Alt-7", SDL_SCANCODE_7, SDLK_7, alt, "Digit7", "7", "\x1b" "7", code, 0, 126},
    {"Alt-8", SDL_SCANCODE_8, SDLK_8, alt, "Digit8", "8", "\x1b" "8", nothing, 0, 0},
    {"Alt-minus", SDL_SCANCODE_MINUS, SDLK_MINUS, alt, "Minus", "-", "\x1b-", nothing, 0, 0},
    {"Ctrl-Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, ctrl, "Pause", "Pause", "\x1c", brk, 0, 0},
};
// clang-format on

::testing::AssertionResult same_key(const std::vector<key_entry>& got, const press& p) {
    // Exactly one entry is accepted. A press that came out as two keys, such as an ESC followed by
    // a letter for Alt-A, fails here even if one of them matches.
    if (got.size() != 1) return ::testing::AssertionFailure() << got.size() << " keys";
    const key_entry& k = got[0];
    if (k.kind != p.kind || k.ascii != p.ascii || k.scan != p.scan)
        return ::testing::AssertionFailure() << "kind " << static_cast<int>(k.kind) << ", "
                                             << int{k.ascii} << ", " << int{k.scan};
    return ::testing::AssertionSuccess();
}

// Takes the window's path in its two steps: the key press is mapped first, and only if that says
// text follows is the row's key string mapped as typed text.
std::vector<key_entry> window_keys(const press& p) {
    SDL_Keysym s{};
    s.scancode = p.scancode;
    s.sym = p.sym;
    s.mod = p.mod;
    key_entry e{};
    switch (map_key_press(s, &e)) {
    // The entry is passed on whatever its kind, so a press mapped to kind nothing arrives as one
    // entry and can match its row.
    case press_outcome::key: return {e};
    // An empty list matches no row, since same_key wants one entry. No key at all is therefore
    // told apart from an entry of kind nothing.
    case press_outcome::no_key: return {};
    case press_outcome::text_follows: break;
    }
    key_entry typed[most_text_keys];
    int n = map_text(p.key, typed, most_text_keys);
    // The count from map_text sets the end of the range, so it must lie between 0 and
    // most_text_keys. Text that gives several keys keeps them all, and same_key then reports their
    // number.
    return std::vector<key_entry>(typed, typed + n);
}

// Turns the row into what the page knows of a press: the two names and a yes or no for each
// modifier.
std::vector<key_entry> page_keys(const press& p) {
    page_key k{p.code, p.key, (p.mod & shift) != 0, (p.mod & ctrl) != 0, (p.mod & alt) != 0};
    key_entry e{};
    // Every outcome other than a key becomes an empty list. The parity test relies on this to
    // check that the presses in pages_own give no PC key.
    if (map_page_press(k, &e) != page_press::key) return {};
    return {e};
}

// Feeds the row's bytes in one piece to a reader of its own, so that no unfinished sequence from
// one press can run into the next.
std::vector<key_entry> terminal_keys(const press& p) {
    key_reader reader;
    std::vector<terminal_input> in;
    // A C string ends at its first NUL, so the Ctrl-Space row cannot hold its byte and leaves the
    // field empty. The byte is put back here, and read_keys is given the length, which is 1 and
    // not 0.
    std::string bytes = *p.bytes ? p.bytes : std::string(1, '\0'); // "": the NUL byte
    read_keys(reader, bytes.data(), bytes.size(), in);
    // ESC alone is the Esc key, but it also begins the Alt and function-key sequences, so the
    // reader may have to hold it back. This must come before the keys are gathered, or a held key
    // would be missing from the list.
    if (keys_pending(reader)) end_pending_escape(reader, in); // a lone ESC, once the wait is out
    std::vector<key_entry> keys;
    // Input of other kinds is left out, so it does not add to the number of keys that same_key
    // checks.
    for (auto& i : in)
        if (i.kind == input_kind::key) keys.push_back(i.key);
    return keys;
}

// The presses the page leaves to the browser or keeps for itself (reload,
// its tools, the saved picture, the way to its controls, history).
const std::set<std::string> pages_own = {"F5",      "Shift-F5", "F6",          "F11",     "F12",
                                         "Ctrl-F5", "Alt-F5",   "Ctrl-Alt-F5", "Alt-Left"};

TEST(key_parity, each_press_gives_the_same_pc_key_in_the_window_the_page_and_the_terminal) {
    for (const press& p : presses) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(same_key(window_keys(p), p)) << "the window";
        // Rows are looked up by name, so a name in pages_own has to match the table's letter for
        // letter. A renamed row would silently move to the other check.
        if (pages_own.count(p.name))
            EXPECT_TRUE(page_keys(p).empty()) << "the page";
        else
            EXPECT_TRUE(same_key(page_keys(p), p)) << "the page";
        EXPECT_TRUE(same_key(terminal_keys(p), p)) << "the terminal";
    }
}

// Every letter with Ctrl and with Alt, and every top-row digit with Alt.
TEST(key_parity, each_letter_with_ctrl_or_alt_and_each_digit_with_alt_in_all_three) {
    // The letter keys' scan codes, A to Z.
    const uint8_t letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i) {
        // These strings are named locals because the presses below keep only pointers into them,
        // and they must last until the end of the loop's round.
        std::string lower(1, static_cast<char>('a' + i));
        std::string code_name = "Key" + std::string(1, static_cast<char>('A' + i));
        // Ctrl with a letter sends the letter's place in the alphabet, from 1 to 26. For i = 2
        // that is byte 3, with scan 46 from the table: the same result as the Ctrl-C row above.
        std::string ctrl_byte(1, static_cast<char>(i + 1)), alt_bytes = "\x1b" + lower;
        std::string ctrl_name = "Ctrl-" + code_name, alt_name = "Alt-" + code_name;
        // SDL numbers the scancodes of A to Z in one unbroken run, so adding i reaches the right
        // letter.
        auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
        auto sym = static_cast<SDL_Keycode>('a' + i);
        auto scan = letter_scan[i];
        const press ctrl_press{ctrl_name.c_str(),
                               scancode,
                               sym,
                               ctrl,
                               code_name.c_str(),
                               lower.c_str(),
                               ctrl_byte.c_str(),
                               key_kind::code,
                               static_cast<uint8_t>(i + 1),
                               scan};
        // With Alt the ASCII code is 0 and only the scan tells the letters apart: X, at i = 23,
        // expects 0 and 45.
        const press alt_press{
            alt_name.c_str(),  scancode,       sym, alt, code_name.c_str(), lower.c_str(),
            alt_bytes.c_str(), key_kind::code, 0,   scan};
        for (const press& p : {ctrl_press, alt_press}) {
            SCOPED_TRACE(p.name);
            EXPECT_TRUE(same_key(window_keys(p), p)) << "the window";
            // Ctrl-R reloads the page.
            if (!(p.mod == ctrl && i == 'R' - 'A')) {
                // For Ctrl-R the page is left unchecked here, while the window and the terminal
                // still have to give the key.
                EXPECT_TRUE(same_key(page_keys(p), p)) << "the page";
            }
            // Ctrl-H, Ctrl-I and Ctrl-M are the terminal's Backspace, Tab and Enter.
            if (!(p.mod == ctrl && (i == 'H' - 'A' || i == 'I' - 'A' || i == 'M' - 'A'))) {
                // The bytes for these three are 8, 9 and 13, and a byte cannot tell which key was
                // pressed. Byte 9 is expected as Tab with scan 15 in the table above, so it cannot
                // also give Ctrl-I's scan 23.
                EXPECT_TRUE(same_key(terminal_keys(p), p)) << "the terminal";
            }
        }
    }
    // Alt-1 to Alt-7 give 120 to 126; Alt-8, Alt-9 and Alt-0 nothing.
    for (int digit = 0; digit <= 9; ++digit) {
        std::string typed(1, static_cast<char>('0' + digit)), code_name = "Digit" + typed;
        std::string bytes = "\x1b" + typed, name = "Alt-" + typed;
        // SDL places 0 after 9, so 0 needs a case of its own; the others count up from 1, and 7 is
        // SDL_SCANCODE_1 + 6.
        auto scancode =
            static_cast<SDL_Scancode>(digit == 0 ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + digit - 1);
        // One flag chooses both the kind and the scan below, so the two cannot disagree: digit 7
        // expects a code with scan 119 + 7 = 126, digit 8 kind nothing with scan 0.
        bool gives = digit >= 1 && digit <= 7;
        const press p{name.c_str(),
                      scancode,
                      static_cast<SDL_Keycode>('0' + digit),
                      alt,
                      code_name.c_str(),
                      typed.c_str(),
                      bytes.c_str(),
                      gives ? key_kind::code : key_kind::nothing,
                      0,
                      static_cast<uint8_t>(gives ? 119 + digit : 0)};
        SCOPED_TRACE(p.name);
        // All three front ends are checked for the digits that give nothing too: each must return
        // one entry of kind nothing, not an empty list.
        EXPECT_TRUE(same_key(window_keys(p), p)) << "the window";
        EXPECT_TRUE(same_key(page_keys(p), p)) << "the page";
        EXPECT_TRUE(same_key(terminal_keys(p), p)) << "the terminal";
    }
}

} // namespace
