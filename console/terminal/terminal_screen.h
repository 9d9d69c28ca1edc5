// The terminal as a grid of character cells: what the machine's screen becomes
// on it, and the escape sequences that bring the terminal from one grid to the
// next, sending only the cells that changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"

// Colours as 0xRRGGBB.
struct terminal_cell {
    char32_t character = U' ';
    uint32_t ink = 0xAAAAAA;
    uint32_t paper = 0;
    bool operator==(const terminal_cell&) const = default;
};

struct terminal_grid {
    int columns = 0, rows = 0;
    std::vector<terminal_cell> cells; // row by row
    bool cursor_shown = false;
    int cursor_row = 0, cursor_column = 0; // 0-based, in terminal cells
    terminal_cell& at(int row, int column) { return cells[row * columns + column]; }
};

void blank_grid(terminal_grid& grid, int columns, int rows);

// How many colours the terminal shows, as COLORTERM and TERM say; none on a
// VT100 and its kin (TERM vt...), which get bold and reverse at most. The
// Linux console (TERM linux) has 16 inks but only the first 8 as paper
// (console_codes(4): SGR 100 to 107 are shown as 40 to 47).
enum class color_depth { direct, indexed_256, standard_16, console_16_8, monochrome };
color_depth color_depth_of(const char* colorterm, const char* term);

// The characters the terminal shows: any (UTF-8), the one-byte set the
// locale names (ISO-8859-1 and its kin), or ASCII alone (TERM vt...).
enum class character_set { unicode, locale_bytes, ascii };
// What the terminal is, as TERM and the locale say; false with a one-line
// reason for a terminal the front end cannot draw on (TERM=dumb, a locale of
// more than one byte a character that is not UTF-8).
struct terminal_kind {
    color_depth depth = color_depth::direct;
    character_set characters = character_set::unicode;
    std::string codeset;       // the locale's, for locale_bytes
    bool console_font = false; // the Linux console: its fonts have few block symbols
};
// Whether the Linux console's usual fonts (console-setup's Lat15 and Uni2,
// in every face and size) have c: of the blocks only the full one and two shades.
bool console_font_has(char32_t c);
bool terminal_kind_of(const char* colorterm, const char* term, const char* codeset,
                      terminal_kind* kind, std::string* reason);
// The character set every sequence from now on is written in.
void use_characters(const terminal_kind& kind);
// Whether the terminal's characters (as set by use_characters) hold c.
bool characters_have(char32_t c);
// c as the terminal's character set has it: itself, its byte in the
// locale's set, or a plain stand-in (a letter without its accent, -, |, +,
// #, ?) where the set lacks it.
void append_character(std::string& out, char32_t c);
// The nearest of the terminal's 256 (16 to 255: its cube and greys) or 16
// colours to 0xRRGGBB, by perceived distance (DIN99d), where a colour that
// loses its hue counts as further off.
int nearest_256(uint32_t c);
int nearest_16(uint32_t c, int count = 16); // of the first count of them
// The colour the terminal shows for c (0xRRGGBB) at a depth.
uint32_t shown_color(uint32_t c, color_depth depth);

// The escape sequences that turn the terminal showing before into now; with
// before null or of another size, every cell is sent.
void append_grid_changes(const terminal_grid* before, const terminal_grid& now, color_depth depth,
                         std::string& out);

// Moves the terminal's cursor to a cell (0-based).
void append_move(std::string& out, int row, int column);

// ---------------------------------------------------------------- layout

// Where the machine's text grid goes on the terminal: each PC cell one
// terminal cell (cell_width 1) or, for mode 13h on a terminal of 80
// columns or more without double-width lines, two, centred; when the terminal has fewer rows
// than the mode, only shown_rows of them, from first_row (0-based) on.
struct screen_layout {
    bool fits = false;
    int cell_width = 1;
    int left = 0, top = 0;
    int first_row = 0, shown_rows = 0;
    bool operator==(const screen_layout&) const = default;
};

// The fewest terminal rows that show a mode; fewer get the one-line notice.
constexpr int fewest_rows = 10;

// On double_width_lines columns are the lines' own (half the terminal's).
screen_layout layout_of(video_mode mode, int columns, int rows, bool double_width_lines = false);
// The layout with first_row moved so that the lowest row in use and the
// cursor row (-1 for none) are on the terminal.
void follow_rows(screen_layout& layout, int lowest_used_row, int cursor_row);
// The one line that says the terminal is too small.
void compose_notice(terminal_grid& grid, int columns, int rows, int needed_columns);

// The text mode: every cell's character in its colours; the hardware cursor.
void compose_text_mode(const machine& m, const screen_layout& layout, terminal_grid& grid);
// The lowest text row (0-based) that is not blank, -1 for none.
int lowest_text_row(const machine& m);
