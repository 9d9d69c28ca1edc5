// Numeric entry: the editing keys, insert mode, the cursor mark, the
// 255-character line, long lines that wrap and scroll, the messages of a
// refused line, and Ctrl-C and Ctrl-Break.
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "console_fixture.h"
#include "failure_of.h"

using namespace std::string_literals;

namespace {

// Keys as bytes: a character key is its code, a key without one is a NUL
// followed by its scan code.
const std::string enter = "\r", esc = "\x1b", tab = "\t", backspace = "\b";
// The s suffix keeps the leading NUL. Without it the conversion from a C string would stop at that
// byte and give an empty string.
const std::string left = "\0K"s, right = "\0M"s, home = "\0G"s, end = "\0O"s;
const std::string ins = "\0R"s, del = "\0S"s, ctrl_left = "\0s"s, ctrl_right = "\0t"s;
const std::string ctrl_end = "\0u"s;
const std::string ctrl_break = "\0\0"s; // no scan code 0 exists: stands for Ctrl-Break

// Decodes the key that starts at bytes[*i] and leaves *i on the last byte it used, so the caller's
// own ++i lands on the next key. "\0K" at index 0 gives scan code 0x4B and leaves *i at 1. A NUL
// has to be followed by its scan code: at the end of the string the terminating NUL would be read
// in its place, as Ctrl-Break.
key_entry key_at(const std::string& bytes, size_t* i) {
    uint8_t b = static_cast<uint8_t>(bytes[*i]);
    if (b != 0) return {key_kind::code, b, 0};
    // The cast matters for codes above 0x7F such as F11's 0x85, which are negative where char is
    // signed.
    uint8_t scan = static_cast<uint8_t>(bytes[++*i]);
    if (scan == 0) return {key_kind::ctrl_break, 0, 0};
    return {key_kind::code, 0, scan};
}

struct line_editor : console_test {
    // The row and column numbers in the tests rest on this mode: 40 columns of 8 x 8 cells. The
    // mark's test for mode 12h switches again by itself.
    void SetUp() override {
        console_test::SetUp();
        set_screen_mode(video_mode::mode_13h);
    }

    // Queues the keys before the entry runs, so they have to fit in the key buffer together. The
    // ASSERT leaves this helper, not the test that called it.
    void keys(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) ASSERT_TRUE(push_key(*m, key_at(bytes, &i)));
    }

    // One step of a keyboard that types while the entry runs: its keys go in
    // as the buffer has room; then, if there is a look, it runs once the entry
    // has taken every key and waits with its mark shown.
    struct step {
        std::string keys;
        // May be null, as in the steps that send Enter. A look there could wait for clock ticks
        // that no longer come, since the entry has already returned.
        std::function<void()> look;
    };

    // Runs the entry on the calling thread, so that its value or its exception reaches the test,
    // while a second thread types. The last step has to end the entry: the join waits until every
    // step has been typed, and an entry without Enter or a break would go on waiting.
    float entry_typed_live(const std::vector<step>& steps, const text& prompt = "") {
        std::thread keyboard([&] {
            for (const step& s : steps) {
                // The loop counts bytes, not keys: key_at moves i one further for a key of two
                // bytes.
                for (size_t i = 0; i < s.keys.size(); ++i) {
                    while (keys_waiting(*m) >= key_buffer_size - 1) std::this_thread::yield();
                    // The result is not checked, because the loop above has just waited for room.
                    push_key(*m, key_at(s.keys, &i));
                }
                if (s.look) {
                    // The order counts: a look taken before the wait could see the screen with
                    // some of the keys still undrawn.
                    wait_until_entry_waits();
                    s.look();
                }
            }
        });
        // Both ways out join first. Destroying a std::thread that is still joinable ends the whole
        // process, and the join also makes what the looks stored visible to the test.
        try {
            float value = input_number(prompt);
            keyboard.join();
            return value;
        } catch (...) {
            // Catches everything and throws it on unchanged, so a break from the entry arrives at
            // failure_of as it was.
            keyboard.join();
            throw;
        }
    }

    // A waiting entry moves the self-moving clock; two ticks after the last
    // key was taken it has drawn everything and shows its mark.
    void wait_until_entry_waits() {
        while (keys_waiting(*m) != 0) std::this_thread::yield();
        // Read after the buffer is empty. The first tick may come at once, while the last key is
        // still being handled; the second comes a whole tick later.
        uint64_t start = m->tick_count.load();
        while (m->tick_count.load() < start + 2) std::this_thread::yield();
    }

    // The pixels of a text cell in mode 13h (8 x 8) or mode 12h (8 x 16).
    std::vector<uint8_t> cell_pixels(int row, int column) {
        // Row and column count from 1, pixels from 0. Cell (1, 5) in mode 13h is x 32 to 39 and y
        // 0 to 7, 64 values; cell (1, 4) in mode 12h is x 24 to 31 and y 0 to 15, 128 values.
        bool small = m->mode == video_mode::mode_13h;
        int height = small ? 8 : 16;
        std::vector<uint8_t> pixels;
        // Goes row by row from the top, the same order as halves() builds, so the two vectors can
        // be compared directly.
        for (int y = (row - 1) * height; y < row * height; ++y)
            for (int x = (column - 1) * 8; x < column * 8; ++x)
                pixels.push_back(small ? m->frame_buffer[y * mode13_width + x]
                                       : m->mode12_pixels[y][x]);
        return pixels;
    }
};

// A cell of height rows of 8 pixels: the upper part one value, the lower another.
std::vector<uint8_t> halves(int height, int upper_rows, uint8_t upper, uint8_t lower) {
    std::vector<uint8_t> pixels;
    // halves(8, 4, 0, 200) gives 32 zeros and then 32 times 200. With upper_rows 0 the whole cell
    // has the lower value.
    for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), 8, y < upper_rows ? upper : lower);
    return pixels;
}

} // namespace

// ---------------------------------------------------------------- keys

TEST_F(line_editor, each_editing_key_changes_the_line_as_shown) {
    struct key_case {
        const char* what;
        std::string keys; // Enter is added
        const char* shown;
        float value;
    };
    // Blanks in the line do not count in the value, so "12 3" is 123. In the overwrite case two
    // Lefts move from behind the 3 onto the 2, and the 9 replaces it: 193. Literals such as "\x12"
    // "9" are split because a hex escape takes in each hex digit that follows it.
    const key_case cases[] = {
        {"typing", "123", "123", 123},
        {"overwrite", "123" + left + left + "9", "193", 193},
        {"insert", "123" + home + ins + "9", "9123", 9123},
        {"insert with Ctrl-R after Ctrl-K",
         "123\x0b\x12"
         "9",
         "9123", 9123},
        {"Insert twice is overwrite", "123" + home + ins + ins + "9", "923", 923},
        {"Left ends insert mode", "12" + ins + left + "9", "19", 19},
        {"Home ends insert mode", "12" + ins + home + "9", "92", 92},
        {"End ends insert mode", "12" + home + ins + end + left + "9", "19", 19},
        {"Backspace keeps insert mode", "123" + left + ins + backspace + "9", "193", 193},
        {"Delete keeps insert mode", "123" + home + ins + del + "9", "923", 923},
        {"Tab keeps insert mode", "12" + home + ins + tab + "5", "        512", 512},
        {"Backspace", "123" + backspace, "12", 12},
        {"Backspace inside", "123" + left + backspace, "13", 13},
        {"Backspace at the start deletes under the cursor", "123" + home + backspace, "23", 23},
        {"Delete", "123" + home + del, "23", 23},
        {"Delete at the end", "123" + del, "123", 123},
        {"Left stops at the start", "12" + home + left + "9", "92", 92},
        {"Ctrl-] and Ctrl-backslash",
         "123\x1d\x1d\x1c"
         "9",
         "129", 129},
        {"Right", "123" + home + right + "9", "193", 193},
        {"Right at the end appends a blank", "12" + right + "3", "12 3", 123},
        {"End", "123" + home + end + "4", "1234", 1234},
        {"Ctrl-N",
         "123\x0b\x0e"
         "4",
         "1234", 1234},
        {"Ctrl-End", "12345" + home + right + right + ctrl_end, "12", 12},
        {"Ctrl-E", "12345" + left + left + "\x05", "123", 123},
        {"Esc", "123" + esc + "45", "45", 45},
        {"Ctrl-U",
         "123\x15"
         "45",
         "45", 45},
        {"Tab to position 8", "1" + tab + "2", "1       2", 12},
        {"Tab at the start", tab + "5", "        5", 5},
        {"Tab at a multiple of 8 goes to the next", "12345678" + tab + "9", "12345678        9",
         123456789.0f},
        {"Ctrl-Left", "12 34" + ctrl_left + "9", "12 94", 1294},
        {"Ctrl-Left twice", "12 34" + ctrl_left + ctrl_left + "9", "92 34", 9234},
        {"Ctrl-Left from inside a word", "12 345" + left + ctrl_left + "9", "12 945", 12945},
        {"Ctrl-B",
         "12 34\x02"
         "9",
         "12 94", 1294},
        {"Ctrl-Right", "12 34" + home + ctrl_right + "9", "12 94", 1294},
        {"Ctrl-Right past the last word", "12 34" + home + ctrl_right + ctrl_right + "5", "12 345",
         12345},
        {"Ctrl-F",
         "12  .34\x0b\x06"
         "9",
         "12  .94", 12.94f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one machine. Without this the prompt would not start on row 1, and
        // without the reset below the beeps of one case would count in the next.
        clear_screen();
        m->beep_count = 0;
        keys(c.keys + enter);
        float value = input_number("");
        EXPECT_EQ(row(1), "? "s + c.shown);
        // Compared exactly: both sides are rounded to float, so 123456789 matches although a float
        // cannot hold it to the last digit.
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(m->beep_count.load(), 0u);
        // Enter moved to the next row even where the cursor stood inside the line.
        EXPECT_EQ(screen.cursor_row, 2);
    }
}

TEST_F(line_editor, keys_without_a_use_beep_or_do_nothing) {
    struct key_case {
        const char* what;
        std::string key;
        unsigned beeps;
    };
    // These too are byte strings with the s suffix, NUL first for a key without a character. The
    // last field is how many beeps that one key gives.
    const key_case cases[] = {
        {"Up", "\0H"s, 1},           {"Down", "\0P"s, 1},      {"Page Up", "\0I"s, 1},
        {"Page Down", "\0Q"s, 1},    {"Ctrl-Home", "\0w"s, 1}, {"Ctrl-Page Down", "\0v"s, 1},
        {"Shift-Tab", "\0\x0f"s, 1}, {"Alt-A", "\0\x1e"s, 1},  {"Alt-1", "\0x"s, 1},
        {"Shift-F1", "\0T"s, 1},     {"Ctrl-G", "\x07", 1},    {"Ctrl-L", "\x0c", 1},
        {"F1", "\0;"s, 0},           {"F10", "\0D"s, 0},       {"F11", "\0\x85"s, 0},
        {"F12", "\0\x86"s, 0},       {"Ctrl-J", "\n", 0},      {"Ctrl-T", "\x14", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_screen();
        m->beep_count = 0;
        // The key goes between two digits, so a key that moved the cursor, deleted something or
        // added a character would be likely to show in the line or the value.
        keys("5" + c.key + "6" + enter);
        EXPECT_EQ(input_number(""), 56);
        EXPECT_EQ(row(1), "? 56");
        EXPECT_EQ(m->beep_count.load(), c.beeps);
    }
}

TEST_F(line_editor, a_key_that_yields_nothing_is_ignored) {
    keys("5");
    // Pushed directly, since the byte strings that keys() takes have no form for this kind of key.
    ASSERT_TRUE(push_key(*m, {key_kind::nothing, 0, 0}));
    keys("6" + enter);
    EXPECT_EQ(input_number(""), 56);
    EXPECT_EQ(m->beep_count.load(), 0u);
}

TEST_F(line_editor, a_ctrl_letter_without_a_use_is_a_character_of_the_line) {
    // Code 1 is drawn as a face and makes the line no number, so it is refused. The second Enter
    // answers the new prompt with an empty line, which counts as 0.
    keys("5\x01" + enter + enter);
    EXPECT_EQ(input_number(""), 0);
    EXPECT_EQ(row(1), "? 5☺");
    EXPECT_EQ(row(3), "Redo from start");
}

TEST_F(line_editor, the_256th_character_beeps_and_leaves_the_line_alone) {
    // Typed live, so that 255 keys need not fit in the buffer at once. The beep count is not reset
    // between the steps, which is why the looks expect 0, 1, 2 and 3.
    float value = entry_typed_live({
        {std::string(255, '0'),
         [&] { EXPECT_EQ(m->beep_count.load(), 0u) << "255 characters are allowed"; }},
        {"0", [&] { EXPECT_EQ(m->beep_count.load(), 1u) << "a 256th is refused"; }},
        {home + ins + "1", [&] { EXPECT_EQ(m->beep_count.load(), 2u) << "insert refused too"; }},
        {end + right, [&] { EXPECT_EQ(m->beep_count.load(), 3u) << "so is Right's blank"; }},
        {enter, nullptr},
    });
    // A 1 that had got in at the front of the zeros would have made the value something other than
    // 0.
    EXPECT_EQ(value, 0);
    // "? " and 255 zeros: six full rows and 17 on the seventh.
    EXPECT_EQ(row(1), "? " + std::string(38, '0'));
    // The count adds up to the limit: 38 on row 1, five rows of 40, and 17 on row 7 make 255.
    for (int r = 2; r <= 6; ++r) EXPECT_EQ(row(r), std::string(40, '0'));
    EXPECT_EQ(row(7), std::string(17, '0'));
    EXPECT_EQ(screen.cursor_row, 8);
}

// ---------------------------------------------------------------- the mark

TEST_F(line_editor, the_mark_covers_the_whole_cell_in_overwrite_mode) {
    // Filled by the looks on the keyboard's thread and read here after the entry has returned,
    // when that thread has been joined.
    std::vector<uint8_t> at_end, on_character;
    // After "? 12" the 2 stands in column 4 and the cursor in column 5, which is still blank. Left
    // then puts the mark on the 2.
    float value = entry_typed_live({
        {"12", [&] { at_end = cell_pixels(1, 5); }},
        {left, [&] { on_character = cell_pixels(1, 4); }},
        {enter, nullptr},
    });
    EXPECT_EQ(value, 12);
    EXPECT_EQ(at_end, halves(8, 0, 0, 15)) << "a blank cell turns all colour 15";
    // Read after the entry, when the mark is gone, so these are the plain pixels of the 2.
    // Exclusive or with 15 swaps 0 and 15, which is what the mark did to them.
    std::vector<uint8_t> two = cell_pixels(1, 4), inverted;
    for (uint8_t p : two) inverted.push_back(p ^ 15);
    EXPECT_EQ(on_character, inverted) << "a character cell is inverted";
    EXPECT_EQ(cell_pixels(1, 5), halves(8, 0, 0, 0)) << "the mark is gone after Enter";
    EXPECT_EQ(row(1), "? 12");
}

TEST_F(line_editor, the_mark_covers_the_lower_half_in_insert_mode) {
    // A colour other than 15 shows that the mark follows the current colour.
    set_color(200);
    std::vector<uint8_t> mark, after_left;
    entry_typed_live({
        {"12" + ins, [&] { mark = cell_pixels(1, 5); }},
        {left, [&] { after_left = cell_pixels(1, 4); }},
        {enter, nullptr},
    });
    // The upper four rows stay as they were, here blank, and the lower four turn to colour 200.
    EXPECT_EQ(mark, halves(8, 4, 0, 200));
    // Left ended insert mode: the whole cell of the 2, in colour 200, inverted.
    std::vector<uint8_t> two = cell_pixels(1, 4), inverted;
    for (uint8_t p : two) inverted.push_back(p ^ 200);
    EXPECT_EQ(after_left, inverted);
}

TEST_F(line_editor, the_mark_in_mode_12h_uses_its_taller_cells) {
    // Replaces the mode that SetUp chose; cell_pixels then reads mode12_pixels with cells 16 rows
    // high.
    set_screen_mode(video_mode::mode_12h);
    set_color(4);
    std::vector<uint8_t> overwrite, insert;
    entry_typed_live({
        {"7", [&] { overwrite = cell_pixels(1, 4); }},
        {ins, [&] { insert = cell_pixels(1, 4); }},
        {enter, nullptr},
    });
    EXPECT_EQ(overwrite, halves(16, 0, 0, 4));
    // Half of the taller cell: eight rows untouched, eight in colour 4.
    EXPECT_EQ(insert, halves(16, 8, 0, 4));
    EXPECT_EQ(cell_pixels(1, 4), halves(16, 0, 0, 0));
    EXPECT_EQ(row(1), "? 7");
    // Column 3 holds the 7, whose colour the mark beside it must not have changed.
    EXPECT_EQ(cell_color(*m, 1, 3), 4);
}

// ---------------------------------------------------------------- long lines

TEST_F(line_editor, a_line_past_the_last_column_wraps_and_enter_ends_the_line_of_the_cursor) {
    // "? " ends at column 37: the line starts at 38 and wraps after three.
    keys("12345" + home + enter);
    // 35 letters and "? " take 37 columns, which leaves 38 to 40 for 123 and puts 45 on row 2.
    float value = input_number(text(35, 'p'));
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(row(1), text(35, 'p') + "? 123");
    EXPECT_EQ(row(2), "45");
    // Enter from the line's first cell: the next output lands over its end.
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(screen.cursor_column, 1);
    // Home had put the cursor on row 1, so Enter went to row 2, where the line's tail still
    // stands. The x replaces the 4 and the 5 stays.
    print_line("x");
    EXPECT_EQ(row(2), "x5");
}

TEST_F(line_editor, a_prompt_that_fills_the_row_starts_the_entry_on_the_next) {
    keys("5" + enter);
    // 38 letters and "? " fill the 40 columns exactly, so the first typed character already
    // belongs to row 2.
    EXPECT_EQ(input_number(text(38, 'p')), 5);
    // The blank after the question mark is in column 40; row() is expected without it.
    EXPECT_EQ(row(1), text(38, 'p') + "?");
    EXPECT_EQ(row(2), "5");
    EXPECT_EQ(screen.cursor_row, 3);
}

TEST_F(line_editor, a_line_that_scrolls_moves_its_start_row_up_with_the_screen) {
    // Something on row 25 shows later that the scroll moves the rows above it and leaves this one
    // alone.
    locate(25, 1);
    write_item("bottom");
    locate(24, 1);
    std::vector<uint8_t> mark_before_scroll, mark_after_scroll;
    std::string row_24_filled, row_23_after_scroll;
    // 30 letters and "? " take 32 columns, so eight digits fit on row 24. The ninth needs a new
    // row: the screen scrolls, the line's start moves to row 23, the 9 lands on row 24, and the
    // mark stands behind it in column 2.
    float value = entry_typed_live(
        {
            // Line at columns 33 to 40 of row 24, then the next row.
            {"1234567", [&] { mark_before_scroll = cell_pixels(24, 40); }},
            // The line fills the row: no scroll until it grows onto the next.
            {"8", [&] { row_24_filled = row(24); }},
            {"9",
             [&] {
                 mark_after_scroll = cell_pixels(24, 2);
                 row_23_after_scroll = row(23);
             }},
            {home + "7", nullptr},
            {enter, nullptr},
        },
        text(30, 'p'));
    // The 7 typed after Home replaced the leading 1.
    EXPECT_EQ(value, 723456789.0f);
    EXPECT_EQ(mark_before_scroll, halves(8, 0, 0, 15));
    EXPECT_EQ(row_24_filled, text(30, 'p') + "? 12345678");
    EXPECT_EQ(mark_after_scroll, halves(8, 0, 0, 15));
    EXPECT_EQ(row_23_after_scroll, text(30, 'p') + "? 12345678") << "no mark left behind";
    // Home went to the line's start on row 23; its edit was drawn there.
    EXPECT_EQ(row(23), text(30, 'p') + "? 72345678");
    EXPECT_EQ(row(24), "9");
    EXPECT_EQ(row(25), "bottom");
    // The cursor was on row 23 when Enter came, so the line ends onto row 24, over the 9.
    EXPECT_EQ(screen.cursor_row, 24);
    EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(line_editor, the_line_is_shown_in_the_current_colour) {
    set_color(4);
    keys("5" + enter);
    input_number("");
    // Column 1 is the question mark and column 3 the typed digit: prompt and line have the same
    // colour.
    EXPECT_EQ(cell_color(*m, 1, 1), 4);
    EXPECT_EQ(cell_color(*m, 1, 3), 4);
}

// ---------------------------------------------------------------- refused lines

TEST_F(line_editor, a_refused_line_shows_its_message_after_an_empty_row_and_asks_again) {
    struct refused_case {
        const char* typed;
        std::vector<std::string> rows; // from row 1, the new prompt's last
    };
    // 1E39 is above the largest float, about 3.4E38. 32768 is one more than a signed 16-bit number
    // holds, and .5 is not whole, so neither is taken with the % behind it.
    const refused_case cases[] = {
        {"abc", {"? abc", "", "Redo from start", "? 5"}},
        {"5,5", {"? 5,5", "", "Redo from start", "? 5"}},
        {"5.5.5", {"? 5.5.5", "", "Redo from start", "? 5"}},
        {"1E39", {"? 1E39", "", "Overflow", "Redo from start", "? 5"}},
        {"32768%", {"? 32768%", "", "Type mismatch", "Redo from start", "? 5"}},
        {".5%", {"? .5%", "", "Type mismatch", "Redo from start", "? 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        clear_screen();
        // The answer to the second prompt is queued together with the refused line, so a refusal
        // must not throw away keys that are waiting.
        keys(c.typed + enter + "5" + enter);
        EXPECT_EQ(input_number(""), 5);
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(row(static_cast<int>(r) + 1), c.rows[r]);
        // The accepted 5 stands on the last listed row and its Enter goes one further: four rows
        // for "abc" put the cursor on row 5.
        EXPECT_EQ(screen.cursor_row, static_cast<int>(c.rows.size()) + 1);
        EXPECT_EQ(screen.cursor_column, 1);
    }
}

TEST_F(line_editor, accepted_lines_return_their_value_and_end_the_line) {
    struct accepted_case {
        std::string typed;
        float value;
    };
    // An empty line counts as 0 and is not refused. Blanks are skipped even between digits, and
    // &H56 is read as hexadecimal: 5 * 16 + 6 = 86.
    const accepted_case cases[] = {
        {"50", 50}, {"", 0}, {" 5 0 ", 50}, {"&H56", 86}, {"5.5", 5.5f}, {"86", 86},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        clear_screen();
        keys(c.typed + enter);
        EXPECT_EQ(input_number(""), c.value);
        // A refusal would have put its message below the line and a new prompt after it.
        EXPECT_EQ(row(2), "");
        EXPECT_EQ(screen.cursor_row, 2);
        EXPECT_EQ(screen.cursor_column, 1);
    }
}

TEST_F(line_editor, the_prompt_comes_before_the_question_mark) {
    keys("5" + enter);
    EXPECT_EQ(input_number("Hinta"), 5);
    EXPECT_EQ(row(1), "Hinta? 5");
}

// ---------------------------------------------------------------- breaks

TEST_F(line_editor, ctrl_c_and_ctrl_break_end_the_entry_with_a_break) {
    // Both strings need the s suffix or the named constant: Ctrl-Break is two NUL bytes, which a
    // plain literal would lose.
    for (const std::string& stop : {"\x03"s, ctrl_break}) {
        SCOPED_TRACE(stop == ctrl_break ? "Ctrl-Break" : "Ctrl-C");
        clear_screen();
        std::vector<uint8_t> mark;
        bool user_break = false;
        // The break leaves input_number as an exception, passes through the join in
        // entry_typed_live, and failure_of turns it into its message and the user_break flag.
        EXPECT_EQ(failure_of(
                      [&] {
                          entry_typed_live(
                              {{"12" + left, [&] { mark = cell_pixels(1, 4); }}, {stop, nullptr}});
                      },
                      &user_break),
                  "*Break*")
            << "the entry returned";
        EXPECT_TRUE(user_break);
        // The same cell is read twice, once while the entry waited with the cursor on the 2 and
        // once now. If they were equal, the mark was never drawn or is still there.
        EXPECT_NE(mark, cell_pixels(1, 4)) << "the mark was shown";
        EXPECT_EQ(row(1), "? 12") << "and is gone";
        // "*Break*" goes where the typing position was.
        EXPECT_EQ(screen.cursor_row, 1);
        EXPECT_EQ(screen.cursor_column, 4);
    }
}
