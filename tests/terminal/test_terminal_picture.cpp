// The graphics modes as cells on a plain terminal: the glyphs the programs
// wrote stay characters in their colour, everything else is block symbols.
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "font.h"
#include "palette.h"
#include "terminal_picture.h"

// A mode 13h screen with 'K' and 'ä' in yellow at row 2, a cell of two
// colours at row 3, and a filled cell.
static std::unique_ptr<machine> mode13_screen() {
    auto m = std::make_unique<machine>();
    m->mode = video_mode::mode_13h;
    load_default_palette(*m, video_mode::mode_13h);
    auto glyph = [&](int row, int column, uint8_t code, uint8_t color) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (font_8x8[code][y] & (0x80 >> x))
                    pixel_row(*m, row * 8 + y)[column * 8 + x] = color;
    };
    glyph(1, 0, 'K', 14);
    glyph(1, 1, 0x84, 14);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixel_row(*m, 16 + y)[x] = y < 4 ? 4 : 1;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixel_row(*m, 16 + y)[8 + x] = 2;
    return m;
}

TEST(terminal_picture, glyph_cells_are_characters_in_their_colour_the_rest_symbols) {
    auto m = mode13_screen();
    screen_image image;
    render_screen(*m, image);
    screen_layout layout = layout_of(video_mode::mode_13h, 80, 25);
    ASSERT_EQ(layout.cell_width, 2);
    terminal_grid grid;
    blank_grid(grid, 80, 25);
    compose_graphics_mode(image, m->mode, layout, std::vector<bool>(25, true), grid);

    EXPECT_EQ(grid.at(1, 0).character, U'K');
    EXPECT_EQ(grid.at(1, 0).ink, 0xFFFF55u) << "colour 14 of the colour table";
    EXPECT_EQ(grid.at(1, 0).paper, 0u);
    EXPECT_EQ(grid.at(1, 1).character, U' ') << "the second half of a 13h cell";
    EXPECT_EQ(grid.at(1, 2).character, U'ä');
    EXPECT_EQ(grid.at(0, 0).character, U' ');
    // Red over blue: no glyph in one colour, so a block symbol in both colours.
    const terminal_cell& two = grid.at(2, 0);
    EXPECT_NE(two.character, U'?');
    EXPECT_TRUE((two.ink == 0xAA0000u && two.paper == 0x0000AAu) ||
                (two.ink == 0x0000AAu && two.paper == 0xAA0000u))
        << std::hex << two.ink << " on " << two.paper;
    // A cell filled in one colour is the full block glyph.
    EXPECT_EQ(grid.at(2, 2).character, U'█');
    EXPECT_EQ(grid.at(2, 2).ink, 0x00AA00u);
}

TEST(terminal_picture, only_rows_whose_dots_changed_are_made_again) {
    auto m = mode13_screen();
    screen_image before, now;
    render_screen(*m, before);
    pixel_row(*m, 8 * 20)[100] = 9;
    render_screen(*m, now);
    screen_layout layout = layout_of(video_mode::mode_13h, 80, 25);
    std::vector<bool> rows = changed_text_rows(&before, now, layout, 8);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(rows[r], r == 20) << r;
    now.palette[3][0] = 1;
    rows = changed_text_rows(&before, now, layout, 8);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), true), 25) << "a colour changed: all";
}

TEST(terminal_picture, the_exact_picture_takes_the_largest_four_to_three_block) {
    picture_place p = place_picture(100, 30, 8, 16);
    ASSERT_TRUE(p.fits);
    EXPECT_EQ(p.columns, 78);
    EXPECT_EQ(p.rows, 29) << "the last row stays free";
    EXPECT_EQ(p.left, 11);
    EXPECT_EQ(p.top, 0);
    picture_place wide = place_picture(200, 30, 10, 20);
    EXPECT_LE(wide.rows, 29);
    EXPECT_NEAR(wide.columns * 10.0 / (wide.rows * 20.0), 4.0 / 3.0, 0.05);
    EXPECT_FALSE(place_picture(5, 3, 8, 16).fits);
}
