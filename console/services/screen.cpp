// Screen modes and text output: the text grid of each mode, the cursor, line
// ends and the scroll region that leaves the last row alone.
#include <cstdio>
#include <cstring>

#include "code_page.h"
#include "console.h"
#include "font.h"
#include "palette.h"
#include "program_life.h"
#include "screen_internal.h"

screen_state screen;

void sync_hardware_cursor() {
    the_machine->cursor_row = static_cast<uint8_t>(screen.cursor_row);
    the_machine->cursor_column = static_cast<uint8_t>(screen.cursor_column);
}

// ---------------------------------------------------------------- cells

// For each row of glyph dots, the eight pixels as bytes: FFh where a dot is.
static const auto dot_masks = [] {
    struct table {
        uint64_t masks[256];
        uint64_t operator[](int i) const { return masks[i]; }
    } t{};
    for (int dots = 0; dots < 256; ++dots)
        for (int x = 0; x < 8; ++x)
            if (dots & (0x80 >> x)) t.masks[dots] |= 0xFFull << (8 * x);
    return t;
}();

// What draw_cell last drew in each cell of a graphics mode's grid (80 x 30 at
// most), good while the machine's change count is the one this program's own
// last change left: nothing has touched the screen since, so drawing the same
// glyph in the same colour again needs no look at its pixels. Loops that write
// the same text over and over between their polls cost little that way.
struct drawn_cell {
    bool known;
    uint8_t glyph;
    uint8_t color;
};
constexpr int grid_rows = 30, grid_columns = 80;
static drawn_cell drawn_cells[grid_rows][grid_columns];
static uint32_t drawn_cells_change; // the change count they are good for

// The pixels of a cell in a graphics mode; the record of what it holds after.
[[gnu::noinline]] static void draw_glyph(int row, int column, uint8_t b, uint8_t ink_byte,
                                         drawn_cell& drawn) {
    machine& m = *the_machine;
    int height = geometry_of(m.mode).cell_height;
    const uint8_t* glyph = height == 8 ? font_8x8[b] : font_8x16[b];
    uint64_t ink = 0x0101010101010101ull * ink_byte;
    bool changed = false;
    for (int r = 0; r < height; ++r) {
        uint8_t* pixels = pixel_row(m, (row - 1) * height + r) + (column - 1) * 8;
        uint64_t wanted = dot_masks[glyph[r]] & ink, present;
        std::memcpy(&present, pixels, 8);
        if (present == wanted) continue;
        std::memcpy(pixels, &wanted, 8);
        changed = true;
    }
    if (changed) drawn_cells_change = m.change_count.fetch_add(1, std::memory_order_relaxed) + 1;
    drawn = {true, b, ink_byte};
}

// Draws b at a cell of the grid, in the mode the hardware is in.
void draw_cell(int row, int column, uint8_t b, int color) {
    machine& m = *the_machine;
    if (m.mode == video_mode::text) {
        uint8_t* cell = m.text_cells[row - 1][column - 1];
        bool changed = cell[0] != b || cell[1] != text_attribute;
        cell[0] = b;
        cell[1] = text_attribute;
        if (changed) mark_changed();
        return;
    }
    mark_pending_change(); // pixels stored since the last mark count as a change
    uint32_t now = m.change_count.load(std::memory_order_relaxed);
    if (now != drawn_cells_change) {
        std::memset(drawn_cells, 0, sizeof drawn_cells);
        drawn_cells_change = now;
    }
    auto ink_byte = static_cast<uint8_t>(color);
    if (row < 1 || row > grid_rows || column < 1 || column > grid_columns) {
        drawn_cell unknown{};
        draw_glyph(row, column, b, ink_byte, unknown);
        return;
    }
    drawn_cell& drawn = drawn_cells[row - 1][column - 1];
    if (drawn.known && drawn.glyph == b && drawn.color == ink_byte) return;
    draw_glyph(row, column, b, ink_byte, drawn);
}

// Text written in the start-up text mode goes to the host's standard output too.
static void echo(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

// Moves the scroll region, rows 1 to rows - 1, up one text row.
static void scroll_region() {
    machine& m = *the_machine;
    int last = screen.rows - 1;
    if (m.mode == video_mode::text) {
        std::memmove(m.text_cells[0], m.text_cells[1], sizeof m.text_cells[0] * (last - 1));
        for (auto& cell : m.text_cells[last - 1]) {
            cell[0] = ' ';
            cell[1] = text_attribute;
        }
    } else {
        int height = geometry_of(m.mode).cell_height;
        int width = geometry_of(m.mode).width;
        for (int y = 0; y < (last - 1) * height; ++y)
            std::memcpy(pixel_row(m, y), pixel_row(m, y + height), width);
        for (int y = (last - 1) * height; y < last * height; ++y)
            std::memset(pixel_row(m, y), 0, width);
    }
    mark_changed();
}

// ---------------------------------------------------------------- operations

void set_screen_mode(video_mode m) {
    if (m == screen.mode) return;
    machine& hw = *the_machine;
    hw.mode = m;
    std::memset(hw.frame_buffer, 0, sizeof hw.frame_buffer);
    std::memset(hw.mode12_pixels, 0, sizeof hw.mode12_pixels);
    blank_text_cells(hw);
    load_default_palette(hw, m);
    hw.dac_write_index = 0;
    hw.dac_component = 0;
    mode_geometry g = geometry_of(m);
    screen.mode = m;
    screen.columns = g.columns;
    screen.rows = g.rows;
    screen.cursor_row = 1;
    screen.cursor_column = 1;
    screen.color = m == video_mode::text ? text_attribute : color_white;
    reset_graphics_state();
    sync_hardware_cursor();
    mark_changed();
}

void clear_screen() {
    machine& m = *the_machine;
    if (m.mode == video_mode::text) {
        blank_text_cells(m);
    } else if (m.mode == video_mode::mode_13h) {
        std::memset(m.frame_buffer, 0, mode13_width * mode13_height);
    } else {
        std::memset(m.mode12_pixels, 0, sizeof m.mode12_pixels);
    }
    screen.cursor_row = 1;
    screen.cursor_column = 1;
    sync_hardware_cursor();
    mark_changed();
}

void set_color(int k) {
    int highest = screen.mode == video_mode::mode_12h ? standard_color_count - 1 : dac_entries - 1;
    if (k < 0 || k > highest) fail("Illegal function call");
    screen.color = k;
}

void locate(int row, int column) {
    if (row < 1 || row > screen.rows || column < 1 || column > screen.columns)
        fail("Illegal function call");
    screen.cursor_row = row;
    screen.cursor_column = column;
    sync_hardware_cursor();
}

void line_end() {
    screen.cursor_column = 1;
    if (screen.cursor_row == screen.rows) {
        screen.cursor_row = screen.rows - 1;
        scroll_region();
    } else if (screen.cursor_row == screen.rows - 1) {
        scroll_region();
    } else {
        ++screen.cursor_row;
    }
    sync_hardware_cursor();
    if (screen.mode == video_mode::text) echo("\n");
}

void put_char(uint8_t b) {
    if (screen.cursor_column == screen.columns + 1) line_end();
    draw_cell(screen.cursor_row, screen.cursor_column, b, screen.color);
    ++screen.cursor_column;
    sync_hardware_cursor();
    if (screen.mode == video_mode::text) {
        std::string utf8;
        append_utf8(utf8, cp437_to_unicode(b));
        echo(utf8);
    }
}

void write_item(const text& t) {
    int n = static_cast<int>(t.size());
    if (n > screen.columns - screen.cursor_column + 1 && screen.cursor_column > 1) line_end();
    for (unsigned char b : t) put_char(b);
}

void print_line(const text& t) {
    write_item(t);
    line_end();
}

// ---------------------------------------------------------------- start and end

// The screen as this program finds it: the hardware's mode with its grid and
// the hardware cursor. A cursor on the last row moves up, scrolling once.
void read_screen_state() {
    machine& m = *the_machine;
    mode_geometry g = geometry_of(m.mode);
    screen.mode = m.mode;
    screen.columns = g.columns;
    screen.rows = g.rows;
    screen.color = m.mode == video_mode::text ? text_attribute : color_white;
    take_hardware_cursor();
    if (screen.cursor_row == screen.rows) {
        screen.cursor_row = screen.rows - 1;
        scroll_region();
    }
    sync_hardware_cursor();
}

// The print position becomes the hardware cursor (where another program left
// it), kept inside this program's grid.
void take_hardware_cursor() {
    const machine& m = *the_machine;
    int row = m.cursor_row, column = m.cursor_column;
    screen.cursor_row = row >= 1 && row <= screen.rows ? row : 1;
    screen.cursor_column = column >= 1 && column <= screen.columns + 1 ? column : 1;
}
