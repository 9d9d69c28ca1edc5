// The driver's until reads the screen with screen_contains: it must find what
// a search of screen_rows' UTF-8 rows finds, in every mode.
#include "code_page.h"
#include "console_fixture.h"

using screen_contains_test = console_test;

// The search until did before: every row made, then searched as UTF-8.
static bool in_some_row(const machine& m, const std::string& cp437) {
    for (const std::string& row : screen_rows(m))
        if (row.find(cp437_to_utf8(cp437)) != std::string::npos) return true;
    return false;
}

TEST_F(screen_contains_test, finds_what_the_rows_show_in_every_mode) {
    const struct {
        std::string text;
        bool found;
    } cases[] = {
        {"Nyt voit", true},
        {"voit antaa", true},
        {"t\x84m\x84", true},             // tämä, code page 437 bytes
        {"Nyt voit\x84", false},          // the wrong letter at the end
        {"antaa hinnan", false},          // not on the screen
        {"antaanyt", false},              // the end of one row and the start of the next
        {"", true},                       // an empty text is in every row
        {"   ", true},                    // blanks: an empty row has them
        {std::string("  \0  ", 5), true}, // code 0 shows as a blank
        {"?", true}, // the cell that matches no glyph (graphics) or a '?' (text)
        {"\xdb\xdb", false},
    };
    for (video_mode mode : {video_mode::text, video_mode::mode_13h, video_mode::mode_12h}) {
        set_screen_mode(mode);
        locate(3, 2);
        write_item("Nyt voit antaa");
        locate(4, 1);
        write_item("nyt t\x84m\x84 ");
        if (mode == video_mode::text)
            write_item("?");
        else
            fill_box(0, 0, 2, 2, 5); // a cell of dots no glyph has
        for (auto& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + ": \"" + c.text + "\"");
            EXPECT_EQ(screen_contains(*m, c.text), c.found);
            EXPECT_EQ(screen_contains(*m, c.text), in_some_row(*m, c.text));
        }
    }
}

TEST_F(screen_contains_test, a_text_wider_than_the_screen_is_never_found) {
    set_screen_mode(video_mode::mode_13h);
    EXPECT_TRUE(screen_contains(*m, std::string(40, ' ')));
    EXPECT_FALSE(screen_contains(*m, std::string(41, ' ')));
}
