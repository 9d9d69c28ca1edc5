// Text layout on the three screens: wrapping, exact-fit rows, the scroll
// region and its last row, locate's bounds, and what a mode switch resets.
#include "console_fixture.h"
#include "failure_of.h"
#include "palette.h"

using screen_text = console_test;

// Both parts count from 1, so (1, 1) is the top left cell.
static void expect_cursor(int row, int column) {
    EXPECT_EQ(screen.cursor_row, row);
    EXPECT_EQ(screen.cursor_column, column);
}

TEST_F(screen_text, a_full_row_then_a_line_end_takes_exactly_one_row) {
    set_screen_mode(video_mode::mode_13h);
    // 40 bytes fill the 40 columns exactly. The line end that follows must not use up another row,
    // so the cursor stands on row 2, not 3.
    print_line(text(40, 'a'));
    expect_cursor(2, 1);
    print_line("x");
    EXPECT_EQ(row(1), text(40, 'a'));
    EXPECT_EQ(row(2), "x");
}

TEST_F(screen_text, an_empty_line_at_column_one_leaves_one_empty_row) {
    set_screen_mode(video_mode::mode_13h);
    print_line("");
    print_line("b");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "b");
}

TEST_F(screen_text, a_text_that_does_not_fit_the_rest_of_a_row_starts_on_the_next) {
    set_screen_mode(video_mode::mode_13h);
    // Columns 30 to 40 leave 11 cells for 12 bytes. The text would fit a whole row, so it moves
    // down unsplit and row 1 stays blank.
    locate(1, 30);
    print_line("twelve bytes");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "twelve bytes");
}

TEST_F(screen_text, a_text_longer_than_a_row_wraps_byte_by_byte) {
    set_screen_mode(video_mode::mode_13h);
    std::string fifty;
    // Changing letters show a byte lost or doubled at the wrap, which a run of one letter would
    // hide. The split is 40 + 10, so the line end leads to row 3.
    for (int i = 0; i < 50; ++i) fifty += static_cast<char>('A' + i % 26);
    print_line(fifty);
    EXPECT_EQ(row(1), fifty.substr(0, 40));
    EXPECT_EQ(row(2), fifty.substr(40));
    expect_cursor(3, 1);
}

TEST_F(screen_text, a_text_that_fits_starts_where_the_cursor_is) {
    set_screen_mode(video_mode::mode_13h);
    locate(3, 30);
    print_line("eleven ch.."); // 11 bytes: columns 30 to 40
    // Blanks on the right are trimmed by row(), those on the left are kept: columns 1 to 29 give
    // the 29 spaces.
    EXPECT_EQ(row(3), text(29, ' ') + "eleven ch..");
    expect_cursor(4, 1);
}

TEST_F(screen_text, a_line_end_on_row_24_scrolls_rows_1_to_24_and_keeps_row_25) {
    set_screen_mode(video_mode::mode_13h);
    locate(25, 1);
    // write_item adds no line end, so writing on row 25 does not scroll here; print_line would, as
    // the next test shows.
    write_item("bottom");
    locate(1, 1);
    // The first 23 line ends take the cursor from row 1 to row 24; the 24th scrolls by one, so
    // "line n" ends up in row n - 1.
    for (int i = 1; i <= 24; ++i) print_line("line " + std::to_string(i));
    // The last line end happened on row 24: line 1 is gone, the cursor stays.
    EXPECT_EQ(row(1), "line 2");
    EXPECT_EQ(row(23), "line 24");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(row(25), "bottom");
    expect_cursor(24, 1);
}

TEST_F(screen_text, a_line_on_the_last_row_is_written_there_then_the_region_scrolls) {
    set_screen_mode(video_mode::mode_13h);
    // The text starts on row 2 so that finding it on row 1 proves a scroll of exactly one row.
    locate(2, 1);
    print_line("second");
    locate(25, 1);
    print_line("last");
    EXPECT_EQ(row(25), "last");
    EXPECT_EQ(row(1), "second");
    expect_cursor(24, 1);
}

TEST_F(screen_text, scrolling_moves_drawings_with_the_text) {
    set_screen_mode(video_mode::mode_13h);
    fill_box(0, 8, 7, 15, 9); // the cell of row 2, column 1
    // An empty line is enough to scroll one row, which is 8 dot rows here. Offset 8 * 320 is the
    // first dot of row 2, which now holds what row 3 had: nothing.
    locate(24, 1);
    print_line("");
    EXPECT_EQ(m->frame_buffer[0], 9); // now in row 1
    EXPECT_EQ(m->frame_buffer[8 * 320], 0);
}

TEST_F(screen_text, locate_accepts_the_grid_and_refuses_everything_outside) {
    set_screen_mode(video_mode::mode_13h);
    EXPECT_NO_THROW(locate(25, 1));
    EXPECT_NO_THROW(locate(1, 40));
    // Each pair has one bad part and one good one, so the row and the column must each be checked
    // by themselves.
    const int outside[][2] = {{26, 1}, {0, 1}, {1, 0}, {1, 41}, {-1, 5}};
    for (auto& [r, c] : outside) {
        SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
        // failure_of returns "" when locate does not throw, so an accepted position fails the
        // comparison too.
        EXPECT_EQ(failure_of([&] { locate(r, c); }), "Illegal function call") << "accepted";
    }
    set_screen_mode(video_mode::mode_12h);
    EXPECT_NO_THROW(locate(30, 80));
    EXPECT_THROW(locate(31, 80), console_error);
}

TEST_F(screen_text, set_color_is_checked_against_the_mode) {
    set_screen_mode(video_mode::mode_12h);
    EXPECT_NO_THROW(set_color(15));
    EXPECT_THROW(set_color(16), console_error);
    EXPECT_THROW(set_color(-1), console_error);
    set_screen_mode(video_mode::mode_13h);
    EXPECT_NO_THROW(set_color(255));
    EXPECT_THROW(set_color(256), console_error);
}

TEST_F(screen_text, a_request_for_the_mode_in_force_changes_nothing) {
    set_screen_mode(video_mode::mode_13h);
    print_line("kept");
    set_color(4);
    // Written straight into the palette: a switch loads the default colours, so this entry shows
    // whether the request was treated as one.
    m->dac[200][0] = 1; // as if a program had loaded its own colours
    set_screen_mode(video_mode::mode_13h);
    EXPECT_EQ(row(1), "kept");
    EXPECT_EQ(screen.color, 4);
    expect_cursor(2, 1);
    EXPECT_EQ(m->dac[200][0], 1);
    // Checks the dots drawn as well, since the colour kept in screen.color must also be the one
    // that text is drawn with.
    print_line("red");
    EXPECT_EQ(cell_color(*m, 2, 1), 4);
}

TEST_F(screen_text, a_real_switch_clears_resets_the_colour_the_cursor_and_the_palette) {
    set_screen_mode(video_mode::mode_12h);
    print_line("gone");
    set_color(4);
    // The modes differ, so unlike in the test above nothing survives: colour 4 goes back to 15 and
    // the cursor from row 2 to (1, 1).
    set_screen_mode(video_mode::mode_13h);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(screen.color, 15);
    expect_cursor(1, 1);
    print_line("white");
    EXPECT_EQ(cell_color(*m, 1, 1), 15);
    EXPECT_EQ(row(1), "white");
}

TEST_F(screen_text, clear_screen_blanks_the_last_row_and_homes_the_cursor) {
    set_screen_mode(video_mode::mode_12h);
    set_color(6);
    // The last row needs its own check because line ends do not scroll it away.
    locate(30, 1);
    write_item("last row");
    clear_screen();
    EXPECT_EQ(row(30), "");
    expect_cursor(1, 1);
    // Clearing keeps the colour, where a mode switch would put back 15.
    EXPECT_EQ(screen.color, 6);
}

TEST_F(screen_text, glyph_dots_take_the_colour_and_the_rest_of_the_cell_is_zero) {
    set_screen_mode(video_mode::mode_13h);
    // The block goes over a cell already filled with 9, so a first dot of 14 shows that glyph dots
    // replace an earlier drawing.
    fill_box(0, 0, 7, 7, 9);
    set_color(14);
    write_item("\xdb"); // the full block covers every dot of the cell
    write_item("-");
    int lit = 0, dark = 0;
    // The second cell is dots 8 to 15 across and 0 to 7 down; at 320 bytes a dot row, dot (x, y)
    // lies at y * 320 + x.
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) (m->frame_buffer[y * 320 + x] == 14 ? lit : dark)++;
    EXPECT_GT(lit, 0);
    EXPECT_EQ(lit + dark, 64);
    EXPECT_EQ(m->frame_buffer[0], 14);
}

TEST_F(screen_text, each_mode_has_its_own_grid_and_font) {
    struct case_row {
        video_mode mode;
        int columns, rows;
    } cases[] = {{video_mode::mode_13h, 40, 25}, {video_mode::mode_12h, 80, 30}};
    for (auto& c : cases) {
        set_screen_mode(c.mode);
        EXPECT_EQ(screen.columns, c.columns);
        EXPECT_EQ(screen.rows, c.rows);
        // The far corner, (25, 40) or (30, 80): one byte still fits there, so it must not wrap.
        locate(c.rows, c.columns);
        write_item("\x84"); // a with dots, in the font of the mode
        EXPECT_EQ(row(c.rows), text(c.columns - 1, ' ') + "ä");
    }
}

TEST_F(screen_text, the_default_palettes_are_loaded_by_a_switch) {
    set_screen_mode(video_mode::mode_13h);
    struct entry {
        // The colour parts run from 0 to 63, the six bits a part of the VGA's DAC.
        int index, r, g, b;
    } expected[] = {{6, 42, 21, 0},    {15, 63, 63, 63}, {16, 0, 0, 0},   {31, 63, 63, 63},
                    {23, 24, 24, 24},  {32, 0, 0, 63},   {40, 63, 0, 0},  {55, 0, 16, 63},
                    {56, 31, 31, 63},  {104, 0, 0, 28},  {176, 0, 0, 16}, {247, 11, 12, 16},
                    {226, 13, 11, 16}, {248, 0, 0, 0},   {255, 0, 0, 0}};
    for (auto& e : expected) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(m->dac[e.index][0], e.r);
        EXPECT_EQ(m->dac[e.index][1], e.g);
        EXPECT_EQ(m->dac[e.index][2], e.b);
    }
    set_screen_mode(video_mode::mode_12h);
    EXPECT_EQ(m->dac[12][0], 63);
    EXPECT_EQ(m->dac[12][1], 21);
    // The blue of entry 32 was 63 in mode 13h, so 0 shows that the switch leaves nothing of the
    // earlier palette there.
    EXPECT_EQ(m->dac[32][2], 0); // mode 12h loads only the 16 colours
}
