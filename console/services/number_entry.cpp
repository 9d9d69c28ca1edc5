// Numeric entry: the prompt, a line editor with a cursor mark, and asking
// again until the line holds a number.
#include <cstring>

#include "console.h"
#include "number_syntax.h"
#include "idle.h"
#include "program_life.h"
#include "screen_internal.h"

// ---------------------------------------------------------------- the line

constexpr int line_limit = 255; // characters

struct cell_place {
    int row, column;
};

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

static void xor_cell(cell_place at, bool lower_half, int color) {
    machine& m = *the_machine;
    if (at.row < 1) return;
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

// Makes places[0 .. index] known. Past the last column the next place is
// column 1 of the next row, with the line end's scroll when it brings one.
static void know_places(int index) {
    while (places_known <= index) {
        cell_place last = places[places_known - 1];
        cell_place next{last.row, last.column + 1};
        if (last.column == screen.columns) {
            bool scrolls = last.row >= screen.rows - 1;
            move_cursor_to({last.row, screen.columns + 1});
            line_end();
            if (scrolls)
                for (int i = 0; i < places_known; ++i)
                    if (places[i].row < screen.rows) --places[i].row;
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

// Keys with a character code: 13 Enter, 8 Backspace, 29 Ctrl-] left, 28 Ctrl-backslash
// right, 11 Ctrl-K home, 14 Ctrl-N end, 2 Ctrl-B and 6 Ctrl-F by words, 5 Ctrl-E
// cut, 27 Esc and 21 Ctrl-U erase, 18 Ctrl-R insert, 9 Tab, 3 Ctrl-C break.
static key_action character_key(uint8_t c) {
    switch (c) {
    case 13: return key_action::done;
    case 8:
        if (typing_at > 0) {
            --typing_at;
            delete_at(typing_at);
        } else if (line_length > 0) {
            delete_at(0);
        }
        return key_action::none;
    case 3: fail_break();
    case 9: tab(); return key_action::none;
    case 18: insert_mode = !insert_mode; return key_action::none;
    case 10: return key_action::none;
    case 20: return key_action::none; // the function-key label line is left out
    case 7:
    case 12: beep(); return key_action::none;
    case 29:
    case 28:
    case 11:
    case 14:
    case 2:
    case 6:
    case 5:
    case 27:
    case 21: break;
    default: enter_character(c); return key_action::none;
    }
    insert_mode = false;
    switch (c) {
    case 29:
        if (typing_at > 0) move_to(typing_at - 1);
        break;
    case 28:
        if (typing_at < line_length)
            move_to(typing_at + 1);
        else
            enter_character(' ');
        break;
    case 11: move_to(0); break;
    case 14: move_to(line_length); break;
    case 2: word_left(); break;
    case 6: word_right(); break;
    case 5: cut_line(typing_at); break;
    default: // 27, 21
        typing_at = 0;
        cut_line(0);
        break;
    }
    return key_action::none;
}

// Keys without a character code, by scan code.
static void extended_key(uint8_t scan) {
    switch (scan) {
    case 83:
        if (typing_at < line_length) delete_at(typing_at);
        return;
    case 82: insert_mode = !insert_mode; return;
    case 75: character_key(29); return;
    case 77: character_key(28); return;
    case 71: character_key(11); return;
    case 79: character_key(14); return;
    case 115: character_key(2); return;
    case 116: character_key(6); return;
    case 117: character_key(5); return;
    default:
        bool function_key = (scan >= 59 && scan <= 68) || scan == 133 || scan == 134;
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
