// Numeric entry: the prompt, a line editor with a cursor mark, and asking
// again until the line holds a number.
#include <cstring>

#include "console.h"
#include "idle.h"
#include "number_entry.h"
#include "number_syntax.h"
#include "program_life.h"
#include "screen_internal.h"

// ---------------------------------------------------------------- the line

constexpr int line_limit = 255; // characters

static uint8_t line[line_limit];
static int line_length;  // 0 to line_limit
static int typing_at;    // 0 to line_length
static bool insert_mode; // off at the start of every attempt

// Where each character of the line stands, and the typing position after the
// last one. Filled as the line grows; a scroll moves the rows up with the screen.
static cell_place places[line_limit + 1];
static int places_known; // places[0 .. places_known - 1] are set

// The cursor mark as it is on the screen, so that it comes off exactly.
static bool mark_shown;
static cell_place mark_place;
static bool mark_lower_half;
static int mark_color;

// ---------------------------------------------------------------- the mark

// A place past the last column, on a row whose line end would scroll: the
// typing position after a character in the last column there. The screen
// scrolls only once a character is to stand on the new row.
static bool pending(cell_place at) {
    return at.column > screen.columns;
}

static void xor_cell(cell_place at, bool lower_half, int color) {
    machine& m = *the_machine;
    if (at.row < 1 || pending(at)) return;
    if (m.mode == video_mode::text) return; // the hardware cursor stands there instead
    int height = geometry_of(m.mode).cell_height;
    int top = (at.row - 1) * height, left = (at.column - 1) * 8;
    for (int y = lower_half ? height / 2 : 0; y < height; ++y) {
        uint8_t* pixels = pixel_row(m, top + y) + left;
        for (int x = 0; x < 8; ++x) pixels[x] ^= static_cast<uint8_t>(color);
    }
    mark_changed();
}

static void show_mark() {
    if (mark_shown) return;
    mark_place = places[typing_at];
    mark_lower_half = insert_mode;
    mark_color = screen.color;
    xor_cell(mark_place, mark_lower_half, mark_color);
    the_machine->cursor_visible = 1;
    mark_shown = true;
}

static void hide_mark() {
    if (!mark_shown) return;
    xor_cell(mark_place, mark_lower_half, mark_color);
    the_machine->cursor_visible = 0;
    mark_shown = false;
}

// ---------------------------------------------------------------- showing the line

static void move_cursor_to(cell_place at) {
    screen.cursor_row = at.row;
    screen.cursor_column = at.column;
    sync_hardware_cursor();
}

// Moves a pending place to column 1 of the next row, scrolling the screen
// and the places before it.
static void resolve(int index) {
    move_cursor_to(places[index]);
    line_end();
    for (int i = 0; i < index; ++i)
        if (places[i].row < screen.rows) --places[i].row;
    places[index] = {screen.cursor_row, 1};
}

// Makes places[0 .. index] known. Past the last column the next place is
// column 1 of the next row, or a pending place where getting there scrolls.
static void know_places(int index) {
    while (places_known <= index) {
        int before = places_known - 1;
        if (pending(places[before])) resolve(before);
        cell_place last = places[before];
        cell_place next{last.row, last.column + 1};
        if (last.column == screen.columns && last.row < screen.rows - 1) {
            move_cursor_to({last.row, screen.columns + 1});
            line_end();
            next = {screen.cursor_row, 1};
        }
        places[places_known++] = next;
    }
}

// Redraws the line from index from on, blanking what was left of a longer
// line, and leaves the cursor at the typing position.
static void show_line(int from, int old_length) {
    int end = line_length > old_length ? line_length : old_length;
    know_places(end);
    for (int i = from; i < end; ++i) {
        if (places[i].row < 1) continue;
        move_cursor_to(places[i]);
        put_char(i < line_length ? line[i] : ' ');
    }
    move_cursor_to(places[typing_at]);
}

// ---------------------------------------------------------------- editing

static bool word_character(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A typed character: replaces the one under the cursor in overwrite mode,
// goes in before it in insert mode, is appended at the end.
static bool enter_character(uint8_t c) {
    int old_length = line_length;
    if (insert_mode || typing_at == line_length) {
        if (line_length == line_limit) {
            beep();
            return false;
        }
        std::memmove(line + typing_at + 1, line + typing_at, line_length - typing_at);
        ++line_length;
    }
    line[typing_at++] = c;
    show_line(typing_at - 1, old_length);
    return true;
}

static void delete_at(int index) {
    int old_length = line_length;
    std::memmove(line + index, line + index + 1, line_length - index - 1);
    --line_length;
    show_line(index, old_length);
}

static void cut_line(int length) {
    int old_length = line_length;
    line_length = length;
    if (typing_at > length) typing_at = length;
    show_line(length, old_length);
}

static void move_to(int index) {
    typing_at = index;
    move_cursor_to(places[typing_at]);
}

static void word_left() {
    int i = typing_at;
    while (i > 0 && !word_character(line[i - 1])) --i;
    if (i == 0) return; // no word before the cursor
    while (i > 0 && word_character(line[i - 1])) --i;
    move_to(i);
}

static void word_right() {
    int i = typing_at;
    while (i < line_length && word_character(line[i])) ++i;
    while (i < line_length && !word_character(line[i])) ++i;
    move_to(i);
}

static void tab() {
    for (int blanks = 8 - typing_at % 8; blanks > 0; --blanks)
        if (!enter_character(' ')) return;
}

// Reads the buffer itself: poll_key would swallow Ctrl-Break.
static key_entry next_key() {
    key_entry key;
    for (;;) {
        if (pop_key(*the_machine, &key)) {
            note_poll(true);
            hide_mark();
            return key;
        }
        show_mark();
        note_poll(false);
    }
}

enum class key_action { none, done };

// The editor's own keys with a character code: besides Enter, Backspace, Tab
// and Esc, Ctrl-] and Ctrl-\ move left and right, Ctrl-K home, Ctrl-N end,
// Ctrl-B and Ctrl-F by words, Ctrl-E cuts, Ctrl-U erases, Ctrl-R inserts,
// Ctrl-C breaks.
constexpr uint8_t key_left = char_ctrl_bracket;
constexpr uint8_t key_right = char_ctrl_backslash;
constexpr uint8_t key_home = ctrl_char('K');
constexpr uint8_t key_end = ctrl_char('N');
constexpr uint8_t key_word_left = ctrl_char('B');
constexpr uint8_t key_word_right = ctrl_char('F');
constexpr uint8_t key_cut = ctrl_char('E');
constexpr uint8_t key_erase = ctrl_char('U');
constexpr uint8_t key_insert = ctrl_char('R');
constexpr uint8_t key_break = ctrl_char('C');

static key_action character_key(uint8_t c) {
    switch (c) {
    case char_enter: return key_action::done;
    case char_backspace:
        if (typing_at > 0) {
            --typing_at;
            delete_at(typing_at);
        } else if (line_length > 0) {
            delete_at(0);
        }
        return key_action::none;
    case key_break: fail_break();
    case char_tab: tab(); return key_action::none;
    case key_insert: insert_mode = !insert_mode; return key_action::none;
    case ctrl_char('J'): return key_action::none;
    case ctrl_char('T'): return key_action::none; // the function-key label line is left out
    case ctrl_char('G'):
    case ctrl_char('L'): beep(); return key_action::none;
    case key_left:
    case key_right:
    case key_home:
    case key_end:
    case key_word_left:
    case key_word_right:
    case key_cut:
    case char_esc:
    case key_erase: break;
    default: enter_character(c); return key_action::none;
    }
    insert_mode = false;
    switch (c) {
    case key_left:
        if (typing_at > 0) move_to(typing_at - 1);
        break;
    case key_right:
        if (typing_at < line_length)
            move_to(typing_at + 1);
        else
            enter_character(' ');
        break;
    case key_home: move_to(0); break;
    case key_end: move_to(line_length); break;
    case key_word_left: word_left(); break;
    case key_word_right: word_right(); break;
    case key_cut: cut_line(typing_at); break;
    default: // Esc, Ctrl-U
        typing_at = 0;
        cut_line(0);
        break;
    }
    return key_action::none;
}

// Keys without a character code, by scan code: the cursor keys do what their
// Ctrl letters do; the function keys do nothing; the rest beep.
static void extended_key(uint8_t scan) {
    switch (scan) {
    case scan_delete:
        if (typing_at < line_length) delete_at(typing_at);
        return;
    case scan_insert: insert_mode = !insert_mode; return;
    case scan_left: character_key(key_left); return;
    case scan_right: character_key(key_right); return;
    case scan_home: character_key(key_home); return;
    case scan_end: character_key(key_end); return;
    case scan_ctrl_left: character_key(key_word_left); return;
    case scan_ctrl_right: character_key(key_word_right); return;
    case scan_ctrl_end: character_key(key_cut); return;
    default:
        bool function_key =
            (scan >= scan_f1 && scan < scan_f1 + 10) || scan == scan_f11 || scan == scan_f12;
        if (!function_key) beep();
        return;
    }
}

// One attempt: an empty line at the cursor, edited until Enter, which ends
// the line from the cell where the cursor stood.
static void edit_line() {
    line_length = 0;
    typing_at = 0;
    insert_mode = false;
    places[0] = {screen.cursor_row, screen.cursor_column};
    places_known = 1;
    for (;;) {
        if (before_entry_key) before_entry_key();
        key_entry key = next_key();
        if (key.kind == key_kind::ctrl_break) fail_break();
        if (key.kind != key_kind::code) continue;
        if (key.ascii == 0) {
            extended_key(key.scan);
        } else if (character_key(key.ascii) == key_action::done) {
            move_cursor_to(places[typing_at]);
            line_end();
            return;
        }
    }
}

// ---------------------------------------------------------------- entry

void (*before_entry_key)() = nullptr;

entry_state current_entry() {
    return {line, line_length, typing_at, places, places_known};
}

float input_number(const text& prompt) {
    for (;;) {
        for (unsigned char c : prompt) put_char(c);
        put_char('?');
        put_char(' ');
        if (screen.cursor_column == screen.columns + 1) line_end();
        edit_line();
        entry_value entry = convert_entry(std::string(line, line + line_length));
        if (entry.outcome == entry_outcome::number) return entry.value;
        if (entry.outcome != entry_outcome::redo) {
            line_end();
            write_item(entry.outcome == entry_outcome::overflow ? "Overflow" : "Type mismatch");
        }
        line_end();
        write_item("Redo from start");
        line_end();
    }
}
