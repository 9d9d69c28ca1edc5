// Number display: the exact decimal form of a single, the plain number form
// with its row-fit rule, and numeric fields of format pictures.
#include <cfloat>
#include <limits>

#include "console_fixture.h"
#include "failure_of.h"

// ---------------------------------------------------------------- decimal form

TEST(decimal_digits, the_exact_value_cut_to_16_digits_the_last_rounded_half_up) {
    // The value is digits, read as a whole number, times ten to the exponent: -2.5 is 25 with -1,
    // and 100 is 1 with 2, because trailing zeros move into the exponent. Both zeros give the
    // digit 0 with exponent 0 and no sign.
    struct form_case {
        float x;
        bool negative;
        const char* digits;
        // Counts from the last digit, not the first: 0.1f keeps 16 digits, so 1000000014901161
        // goes with -16.
        int exponent;
    };
    const form_case cases[] = {
        {0.0f, false, "0", 0},
        {-0.0f, false, "0", 0},
        {1.0f, false, "1", 0},
        {0.5f, false, "5", -1},
        {-2.5f, true, "25", -1},
        {100.0f, false, "1", 2},
        {16777216.0f, false, "16777216", 0},
        {1e10f, false, "1", 10},
        // 0.100000001490116119384765625: cut, the 17th digit 1 drops.
        {0.1f, false, "1000000014901161", -16},
        // 99.9499969482421875: the 17th digit 7 rounds the 16th up.
        {99.95f, false, "9994999694824219", -14},
        // 2^-24 is 5.9604644775390625e-8: seventeen digits ending in a 5,
        // which rounds up, where a tie to even would keep the 2.
        {0x1p-24f, false, "5960464477539063", -23},
        // 340282346638528859811704183484516925440.
        {FLT_MAX, false, "3402823466385289", 23},
        // The smallest single, 1.40129846432481707...e-45 (113 digits exact).
        {std::numeric_limits<float>::denorm_min(), false, "1401298464324817", -60},
        // 9.99999974737875163555145263671875e-6: the 17th digit 6 rounds up.
        {1e-5f, false, "9999999747378752", -21},
    };
    for (const auto& c : cases) {
        // The checks below do not stop the loop, so this trace is what tells which row of the
        // table failed.
        SCOPED_TRACE(testing::Message() << "x = " << c.x);
        decimal_form f = decimal_digits(c.x);
        EXPECT_EQ(f.negative, c.negative);
        EXPECT_EQ(f.digits, c.digits);
        EXPECT_EQ(f.exponent, c.exponent);
    }
}

// ---------------------------------------------------------------- plain form

using number_display = console_test;

TEST_F(number_display, plain_form_in_fixed_and_exponent_notation) {
    // A number that is not negative has a blank in the place of the minus sign, and no zero is
    // written before the point: 0.5 is " .5 ". Seven digits at most are shown, so 12345678 no
    // longer fits in fixed form and becomes 1.234568E+07.
    struct plain_case {
        float x;
        const char* written; // the whole text, trailing blank included
    };
    const plain_case cases[] = {
        {5, " 5 "},
        {82, " 82 "},
        {0, " 0 "},
        {-5, "-5 "},
        {2.0f / 3.0f, " .6666667 "},
        {0.5f, " .5 "},
        {0.25f, " .25 "},
        {0.1f, " .1 "},
        {100, " 100 "},
        {123.456f, " 123.456 "},
        {-0.001f, "-.001 "},
        {1234567, " 1234567 "},
        {9999999, " 9999999 "},
        {1e7f, " 1E+07 "},
        {12345678, " 1.234568E+07 "},
        {1e-7f, " .0000001 "},
        {1.5e-7f, " 1.5E-07 "}, // exponent -8 is too small for fixed
        {1e-8f, " 1E-08 "},
        {-1.5e-10f, "-1.5E-10 "},
        {1.234567e-5f, " 1.234567E-05 "},
        {FLT_MAX, " 3.402823E+38 "},
    };
    set_screen_mode(video_mode::mode_13h);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x = " << c.x);
        // Every case needs an empty screen with the cursor in the first column, since both checks
        // below count from there.
        clear_screen();
        print_number(c.x);
        std::string written = c.written;
        // The row comes back without its trailing blank, so one is added to compare. That alone
        // cannot prove the blank was written; the cursor column does: " 5 " is three characters
        // and leaves the cursor in column 4.
        EXPECT_EQ(row(1) + " ", written);
        EXPECT_EQ(screen.cursor_column, 1 + static_cast<int>(written.size()));
    }
}

// The width that has to fit includes the trailing blank. A number is never split here: if one
// column is missing, all of it moves to the next row.
TEST_F(number_display, a_plain_number_that_does_not_fit_the_row_starts_the_next) {
    set_screen_mode(video_mode::mode_13h);
    locate(1, 37); // " 82 " fits columns 37 to 40 exactly
    print_number(82);
    EXPECT_EQ(row(1), text(36, ' ') + " 82");
    EXPECT_EQ(screen.cursor_row, 1);
    // The row is full but the wrap has not been carried out: the cursor stays on row 1, one column
    // past the edge.
    EXPECT_EQ(screen.cursor_column, 41);

    // From column 38 the four characters of " 82 " would need column 41, so row 3 stays empty and
    // the number takes columns 1 to 4 of row 4.
    locate(3, 38); // one column short
    print_number(82);
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(4), " 82");
    EXPECT_EQ(screen.cursor_column, 5);
}

// print_number ends no line, and its trailing blank is all that separates the number from the
// word. print_line then moves on to row 2.
TEST_F(number_display, the_rounded_price_and_markkaa_share_a_row) {
    set_screen_mode(video_mode::mode_13h);
    print_number(82);
    print_line("markkaa.");
    EXPECT_EQ(row(1), " 82 markkaa.");
    EXPECT_EQ(screen.cursor_row, 2);
}

TEST_F(number_display, plain_form_is_in_the_current_colour) {
    set_screen_mode(video_mode::mode_13h);
    set_color(4);
    print_number(5);
    // Column 2 holds the 5; column 1 is the blank that stands for the sign.
    EXPECT_EQ(cell_color(*m, 1, 2), 4);
}

// ---------------------------------------------------------------- pictures

TEST_F(number_display, numeric_fields_round_the_single_halves_away_from_zero) {
    // The sign needs a place of its own in the field. With "#.#", -0.5 gives up its leading zero
    // to make room and shows -.5, while -123.4 needs six places where "###.#" has five and gets
    // the percent sign. A negative number that rounds to zero keeps its minus, as -0.04 does.
    struct using_case {
        const char* picture;
        float x;
        const char* shown;
    };
    // The divisions are done in single precision and their result is rounded once, by the field:
    // 60 / 5.94573 is about 10.09 and shows as 10.1.
    const float rate = 5.94573f;
    // It is the stored value that decides a half, not the number as typed: 0.125f is exact and
    // goes up to 0.13, while 0.005f is stored just below its half. Rounding comes before the test
    // of the width, so 999.96 turns into 1000.0 and is too wide, though 999.94 fits.
    const using_case cases[] = {
        {"###.# EUR", 5 / rate, "  0.8 EUR"},
        {"###.# EUR", 6 / rate, "  1.0 EUR"},
        {"###.# EUR", 11 / rate, "  1.9 EUR"},
        {"###.# EUR", 33 / rate, "  5.6 EUR"},
        {"###.# EUR", 55 / rate, "  9.3 EUR"},
        {"###.# EUR", 59 / rate, "  9.9 EUR"},
        {"###.# EUR", 60 / rate, " 10.1 EUR"},
        {"###.# EUR", 77 / rate, " 13.0 EUR"},
        {"###.# EUR", 86 / rate, " 14.5 EUR"},
        {"###.#", 0.84f, "  0.8"},
        {"###.#", 9.92f, "  9.9"},
        {"###.#", 14.46f, " 14.5"},
        {"###.#", 0.25f, "  0.3"},
        {"###.#", 0.04f, "  0.0"},
        {"###.#", 0.06f, "  0.1"},
        {"###.#", 0.004f, "  0.0"}, // below the place rounded at: nothing rounded
        {"###.#", 0, "  0.0"},
        {"###.#", -5.25f, " -5.3"},
        {"###.#", -0.04f, " -0.0"},
        {"###.#", 99.95f, " 99.9"}, // stored as 99.9499969...
        {"###.#", 999.94f, "999.9"},
        {"##.#", 9.96f, "10.0"},
        {"#.##", 0.005f, "0.00"}, // stored as 0.004999999...
        {"#.##", 0.125f, "0.13"},
        {"#.#", -0.5f, "-.5"},
        {".##", 0.5f, ".50"},
        {"##", 2.5f, " 3"},
        {"##.", 7, " 7."},
        {"Summa: ##.## mk", 3.14159f, "Summa:  3.14 mk"},
        // Too wide for the field: a percent sign and the number in full.
        {"###.# EUR", 1234.56f, "%1234.6 EUR"},
        {"###.# EUR", 999.96f, "%1000.0 EUR"},
        {"###.#", -123.4f, "%-123.4"},
        {"#", 10, "%10"},
    };
    set_screen_mode(video_mode::mode_13h);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.picture << "\" with " << c.x);
        clear_screen();
        print_using_line(c.picture, c.x);
        EXPECT_EQ(row(1), c.shown);
        EXPECT_EQ(screen.cursor_row, 2) << "the line is ended";
        EXPECT_EQ(screen.cursor_column, 1);
    }
}

// The field is treated like ordinary text. "  1.5 EUR" has nine characters and only three columns
// are left from column 38, so the number itself is cut before its point; a plain number would have
// moved to row 2 whole.
TEST_F(number_display, a_numeric_field_wraps_at_the_edge_without_the_row_fit_rule) {
    set_screen_mode(video_mode::mode_13h);
    locate(1, 38);
    print_using_line("###.# EUR", 1.5f);
    EXPECT_EQ(row(1), text(37, ' ') + "  1");
    EXPECT_EQ(row(2), ".5 EUR");
    EXPECT_EQ(screen.cursor_row, 3);
}

// A point alone is no field, neither by itself nor between letters; it takes at least one number
// sign, as in ".##" above.
TEST_F(number_display, a_picture_without_a_numeric_field_is_an_illegal_function_call) {
    set_screen_mode(video_mode::mode_13h);
    for (const char* picture : {"", "EUR", ".", "x.y"}) {
        SCOPED_TRACE(testing::Message() << "\"" << picture << "\"");
        // Starts as true so that the check for false shows the flag was really set from the error.
        bool user_break = true;
        EXPECT_EQ(failure_of([&] { print_using_line(picture, 1); }, &user_break),
                  "Illegal function call");
        EXPECT_FALSE(user_break);
    }
}
