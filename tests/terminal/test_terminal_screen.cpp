// Cells to the terminal: only what changed is sent, colours in the depth the
// terminal has, and the machine's grid fitted to the terminal's size.
#include <gtest/gtest.h>

#include <memory>

#include "palette.h"
#include "terminal_screen.h"

// Gives a blank grid by value. The tests copy it into a before and a now, so the two start equal
// and any difference is one the test made itself.
static terminal_grid grid_of(int columns, int rows) {
    terminal_grid g;
    blank_grid(g, columns, rows);
    return g;
}

TEST(terminal_screen, only_changed_cells_are_sent) {
    terminal_grid before = grid_of(80, 25), now = before;
    std::string out;
    append_grid_changes(&before, now, color_depth::direct, out);
    EXPECT_EQ(out, "") << "a screen that did not change sends nothing";

    now.at(3, 10).character = U'ä';
    now.at(3, 11).character = U'╔';
    now.at(3, 11).ink = 0xFFFF55;
    // The string was not cleared, but the first call left it empty, so the exact comparison below
    // still sees this call's bytes alone.
    append_grid_changes(&before, now, color_depth::direct, out);
    // Grid positions count from 0 and the escape sequence's from 1, so row 3, column 10 goes out
    // as 4;11. The neighbouring cell needs no second move, and since its paper is the same black,
    // only its new ink follows: 0xFFFF55 as 255;255;85.
    EXPECT_EQ(out, "\x1b[4;11H\x1b[38;2;170;170;170;48;2;0;0;0mä\x1b[38;2;255;255;85m╔");
}

TEST(terminal_screen, the_cursor_is_shown_where_the_grid_has_it) {
    terminal_grid before = grid_of(80, 25), now = before;
    now.cursor_shown = true;
    now.cursor_row = 2;
    now.cursor_column = 5;
    std::string out;
    append_grid_changes(&before, now, color_depth::direct, out);
    // The move comes before the cursor is switched on, again counted from 1: row 2, column 5
    // become 3;6.
    EXPECT_EQ(out, "\x1b[3;6H\x1b[?25h");
    out.clear();
    // The same grid on both sides: a cursor that stays shown in its place must not be sent again.
    append_grid_changes(&now, now, color_depth::direct, out);
    EXPECT_EQ(out, "");
    before = now;
    now.cursor_shown = false;
    out.clear();
    append_grid_changes(&before, now, color_depth::direct, out);
    // Hiding needs no move, so the position is left out.
    EXPECT_EQ(out, "\x1b[?25l");
}

TEST(terminal_screen, colours_in_the_depth_the_terminal_has) {
    EXPECT_EQ(color_depth_of("truecolor", "xterm"), color_depth::direct);
    EXPECT_EQ(color_depth_of("24bit", "xterm-256color"), color_depth::direct);
    EXPECT_EQ(color_depth_of(nullptr, "xterm-256color"), color_depth::indexed_256);
    EXPECT_EQ(color_depth_of("", "linux"), color_depth::console_16_8);
    // TERM "linux" outweighs COLORTERM: the same depth comes back whether COLORTERM is empty or
    // claims truecolor.
    EXPECT_EQ(color_depth_of("truecolor", "linux"), color_depth::console_16_8);
    EXPECT_EQ(color_depth_of(nullptr, nullptr), color_depth::standard_16);

    // The 256-colour numbers follow from the cube, 16 + 36r + 6g + b with levels 0 to 5, and from
    // the grey ramp. 0xAA0000 is nearest to red level 3 (175), so 16 + 108 = 124. 0x555555 is 85 a
    // channel: grey 240 holds 88, closer than the cube's 95.
    const struct {
        uint32_t color;
        color_depth depth;
        const char* sgr;
    } cases[] = {
        {0xAA0000, color_depth::standard_16, "31"},       // VGA red
        {0xAA5500, color_depth::standard_16, "33"},       // VGA brown
        {0xFFFF55, color_depth::standard_16, "93"},       // VGA yellow
        {0x5555FF, color_depth::standard_16, "94"},       // VGA light blue
        {0xAA0000, color_depth::indexed_256, "38;5;124"}, // nearest 175, 0, 0
        {0xFFFFFF, color_depth::indexed_256, "38;5;231"},
        {0x555555, color_depth::indexed_256, "38;5;240"}, // the grey 88, 88, 88
        {0x123456, color_depth::direct, "38;2;18;52;86"},
    };
    for (auto& c : cases) {
        terminal_grid before = grid_of(1, 1), now = before;
        now.at(0, 0).ink = c.color;
        std::string out;
        append_grid_changes(&before, now, c.depth, out);
        // The ink must open the sequence and the paper must follow it in the same one. The closing
        // semicolon also keeps a number from matching as the start of a longer one.
        EXPECT_NE(out.find(std::string("\x1b[") + c.sgr + ";"), std::string::npos)
            << c.sgr << " in " << out.substr(1);
    }
}

TEST(terminal_screen, the_grid_of_each_mode_fits_the_terminal) {
    // Spare columns and rows are halved, rounding down, to centre the grid. Text on 100 x 30 gives
    // left (100 - 80) / 2 = 10 and top (30 - 25) / 2 = 2; mode 13h on 79 columns has one column a
    // character, so left is (79 - 40) / 2 = 19.
    const struct {
        video_mode mode;
        int columns, rows;
        bool fits;
        int cell_width, left, top, shown_rows;
        bool double_width_lines = false;
    } cases[] = {
        {video_mode::text, 80, 25, true, 1, 0, 0, 25},
        {video_mode::text, 100, 30, true, 1, 10, 2, 25},
        {video_mode::text, 80, 24, true, 1, 0, 0, 24}, // one row short: a window of rows
        {video_mode::text, 79, 25, false, 1, 0, 0, 0},
        {video_mode::mode_13h, 80, 25, true, 2, 0, 0, 25}, // two columns a character
        {video_mode::mode_13h, 100, 30, true, 2, 10, 2, 25},
        {video_mode::mode_13h, 40, 25, true, 1, 0, 0, 25, true}, // double-width lines: 80 as 40
        {video_mode::mode_13h, 50, 30, true, 1, 5, 2, 25, true}, // and 100 as 50
        {video_mode::mode_13h, 79, 25, true, 1, 19, 0, 25},      // one column a character
        {video_mode::mode_13h, 60, 25, true, 1, 10, 0, 25},
        {video_mode::mode_13h, 39, 25, false, 1, 0, 0, 0},
        {video_mode::mode_12h, 80, 30, true, 1, 0, 0, 30},
        {video_mode::mode_12h, 80, 24, true, 1, 0, 0, 24},
        {video_mode::mode_12h, 80, 9, false, 1, 0, 0, 0},
    };
    for (auto& c : cases) {
        screen_layout l = layout_of(c.mode, c.columns, c.rows, c.double_width_lines);
        std::string where = std::to_string(static_cast<int>(c.mode)) + " on " +
                            std::to_string(c.columns) + " x " + std::to_string(c.rows);
        EXPECT_EQ(l.fits, c.fits) << where;
        // In a row that does not fit, the remaining numbers are fillers and are not compared.
        if (!c.fits) continue;
        EXPECT_EQ(l.cell_width, c.cell_width) << where;
        EXPECT_EQ(l.left, c.left) << where;
        EXPECT_EQ(l.top, c.top) << where;
        EXPECT_EQ(l.shown_rows, c.shown_rows) << where;
    }
}

TEST(terminal_screen, a_short_terminal_follows_the_lowest_row_in_use) {
    // Mode 12h has 30 rows and this terminal shows 24, so first_row can run from 0 to 6.
    screen_layout l = layout_of(video_mode::mode_12h, 80, 24);
    // The window moves just far enough to show the row: 26 - 24 + 1 = 3. The -1 stands for no
    // cursor row.
    follow_rows(l, 26, -1); // the progress bar on row 27 of 30
    EXPECT_EQ(l.first_row, 3);
    follow_rows(l, 5, -1);
    EXPECT_EQ(l.first_row, 0);
    // The lower of the two rows decides: 29 - 24 + 1 = 6, although row 5 alone would give 0.
    follow_rows(l, 5, 29);
    EXPECT_EQ(l.first_row, 6) << "the cursor row counts too";
}

// Fills row 2 of the machine's text memory with code page 437 bytes and checks them in a grid
// larger than the text screen, so that the layout's offsets (left 10, top 2) count in every
// position.
TEST(terminal_screen, text_cells_are_their_unicode_characters_in_the_vga_colours) {
    auto m = std::make_unique<machine>();
    m->mode = video_mode::text;
    blank_text_cells(*m);
    load_default_palette(*m, video_mode::text);
    const uint8_t row[] = {0x84, 0x94, 0xC9, 0xCD, 0xB1, 0xDB, 0x01, 'A'};
    for (size_t i = 0; i < sizeof row; ++i) {
        m->text_cells[2][i][0] = row[i];
        // The low four bits are the ink, 14 or 0xFFFF55, and the bits above them the paper, 1 or
        // 0x0000AA.
        m->text_cells[2][i][1] = 0x1E; // yellow on blue
    }
    m->cursor_visible = 1;
    // The machine's cursor counts from 1 and the grid's from 0: row 3, column 5 is expected at top
    // + 2, left + 4, which is grid row 4, column 14.
    m->cursor_row = 3;
    m->cursor_column = 5;
    screen_layout layout = layout_of(video_mode::text, 100, 30);
    terminal_grid grid = grid_of(100, 30);
    compose_text_mode(*m, layout, grid);

    std::u32string shown;
    for (int i = 0; i < static_cast<int>(sizeof row); ++i)
        shown += grid.at(layout.top + 2, layout.left + i).character;
    EXPECT_EQ(shown, U"äö╔═▒█☺A");
    EXPECT_EQ(grid.at(layout.top + 2, layout.left).ink, 0xFFFF55u);
    EXPECT_EQ(grid.at(layout.top + 2, layout.left).paper, 0x0000AAu);
    EXPECT_EQ(grid.at(layout.top, layout.left).ink, 0xAAAAAAu) << "light grey on black";
    EXPECT_TRUE(grid.cursor_shown);
    EXPECT_EQ(grid.cursor_row, layout.top + 2);
    EXPECT_EQ(grid.cursor_column, layout.left + 4);
    m->cursor_visible = 0;
    // Composed into the same grid on purpose: cursor_shown is still true from the first call and
    // has to be set back to false.
    compose_text_mode(*m, layout, grid);
    EXPECT_FALSE(grid.cursor_shown);
}

// The notice's text as the grid shows it, its lines joined by blanks.
static std::string notice_text(int columns, int rows) {
    // The grid is handed over without a size; compose_notice must make it columns by rows, or the
    // reads below would go past its cells.
    terminal_grid grid;
    compose_notice(grid, columns, rows, 80);
    std::string text;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < columns; ++c) line += static_cast<char>(grid.at(r, c).character);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Empty rows add nothing, and one blank joins the others, so a phrase that wraps between
        // two rows is still found by the searches below.
        if (!line.empty()) text += (text.empty() ? "" : " ") + line;
    }
    return text;
}

TEST(terminal_screen, the_size_notice_is_whole_at_every_size_down_to_20_x_5) {
    for (int columns = 20; columns <= 100; ++columns)
        for (int rows = 5; rows <= 12; ++rows) {
            if (columns >= 80 && rows >= 10) continue; // no notice there
            SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
            std::string text = notice_text(columns, rows);
            // Whole: the need, the size, the way out, and the full stop.
            EXPECT_NE(text.find("80 x 10"), std::string::npos) << text;
            EXPECT_NE(text.find("Ctrl-\\ twice"), std::string::npos) << text;
            EXPECT_EQ(text.back(), '.') << text;
            // The terminal's own size is demanded only from 200 cells up, such as 20 x 10 or 40 x
            // 5; a smaller notice may leave it out.
            if (columns * rows >= 200) {
                EXPECT_NE(text.find(std::to_string(columns) + " x " + std::to_string(rows)),
                          std::string::npos)
                    << text;
            }
        }
    EXPECT_EQ(notice_text(100, 8),
              "Kolikkari needs a terminal of 80 x 10 or more; this one is 100 x 8. Ctrl-Alt-Q, "
              "or Ctrl-\\ twice, quits.");
}

TEST(terminal_screen, term_and_the_locale_say_what_the_terminal_shows) {
    // colorterm may be null, as it is passed straight on; term and codeset may not, because the
    // trace message makes strings of them.
    const struct {
        const char *colorterm, *term, *codeset;
        bool usable;
        color_depth depth;
        character_set characters;
        bool console_font;
    } cases[] = {
        {"truecolor", "xterm-256color", "UTF-8", true, color_depth::direct, character_set::unicode,
         false},
        {nullptr, "xterm-256color", "ANSI_X3.4-1968", true, color_depth::indexed_256,
         character_set::unicode, false}, // the C locale names no set
        {nullptr, "linux", "UTF-8", true, color_depth::console_16_8, character_set::unicode, true},
        {nullptr, "vt100", "UTF-8", true, color_depth::monochrome, character_set::ascii, false},
        {nullptr, "vt220", "ISO-8859-1", true, color_depth::monochrome, character_set::ascii,
         false},
        {nullptr, "xterm", "ISO-8859-15", true, color_depth::standard_16,
         character_set::locale_bytes, false},
        {nullptr, "xterm", "KOI8-R", true, color_depth::standard_16, character_set::locale_bytes,
         false},
        {nullptr, "xterm", "CP437", true, color_depth::standard_16, character_set::locale_bytes,
         false},
        // Sets of more than one byte a character are refused: their keys would be garbage.
        {nullptr, "xterm", "EUC-JP", false, color_depth::direct, character_set::unicode, false},
        {nullptr, "xterm", "GB18030", false, color_depth::direct, character_set::unicode, false},
        {nullptr, "dumb", "UTF-8", false, color_depth::direct, character_set::unicode, false},
        {nullptr, "xterm", "NO-SUCH-SET", false, color_depth::direct, character_set::unicode,
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.codeset);
        terminal_kind kind;
        std::string reason;
        // An assertion that ends the test, so that kind is not examined after an unexpected
        // refusal.
        ASSERT_EQ(terminal_kind_of(c.colorterm, c.term, c.codeset, &kind, &reason), c.usable);
        if (!c.usable) {
            EXPECT_NE(reason, "");
            EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line";
            continue;
        }
        EXPECT_EQ(kind.depth, c.depth);
        EXPECT_EQ(kind.characters, c.characters);
        EXPECT_EQ(kind.console_font, c.console_font);
    }
}

// Encodes text as a terminal of this kind would receive it. append_character is not told the kind:
// it goes by what use_characters set last, so that call must come first.
static std::string shown_as(const char* term, const char* codeset, const std::u32string& text) {
    terminal_kind kind;
    std::string reason;
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(terminal_kind_of(nullptr, term, codeset, &kind, &reason)) << reason;
    use_characters(kind);
    std::string out;
    for (char32_t c : text) append_character(out, c);
    // Back to the default kind, or the set chosen here would carry over into later calls and
    // tests.
    use_characters(terminal_kind{});
    return out;
}

TEST(terminal_screen, characters_go_out_in_the_terminals_own_set) {
    EXPECT_EQ(shown_as("xterm", "UTF-8", U"ä═█"), "ä═█");
    EXPECT_EQ(shown_as("xterm", "ISO-8859-1", U"Hyvää päivää ═█"), "Hyv\xe4\xe4 p\xe4iv\xe4\xe4 -#")
        << "the locale's own bytes, a stand-in where it has none";
    // A letter loses its accent, line drawing turns into +, - and |, and a character with no
    // likeness, here the euro sign, becomes a question mark.
    EXPECT_EQ(shown_as("vt100", "UTF-8", U"Hyvää ╔═╗│▀€"), "Hyvaa +-+|-?");
}

TEST(terminal_screen, colours_keep_their_hue_in_256_and_16) {
    // The title's sky: dark navies, which the cube has only as 17 (0, 0, 95)
    // and 18 (0, 0, 135); the greys of the same lightness are no sky.
    for (uint32_t navy : {0x0E1632u, 0x121A33u, 0x080E28u, 0x102B68u})
        EXPECT_TRUE(nearest_256(navy) == 17 || nearest_256(navy) == 18) << std::hex << navy;
    // The counterpart of the navies: 8, 8, 8 is exactly the first step of the grey ramp, and
    // favouring hue must not pull it into the cube.
    EXPECT_EQ(nearest_256(0x080808), 232) << "a grey stays grey";
    EXPECT_EQ(nearest_256(0x000000), 16);
    EXPECT_EQ(nearest_256(0xFFFF55), 227) << "yellow: 255, 255, 95";
    EXPECT_EQ(nearest_16(0x102B68), 4) << "the terminal's blue";
    EXPECT_EQ(nearest_16(0xAAAAAA), 7);
}
