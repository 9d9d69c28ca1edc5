// What an entry line reads as: blanks, exponents, &H and &O, the type marks,
// the 18 digits that count, and the limits of single precision.
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "number_syntax.h"

namespace {

// Short names keep the tables readable. They have to be constants, because outcome_name uses them
// as case labels.
constexpr auto number = entry_outcome::number;
constexpr auto redo = entry_outcome::redo;
constexpr auto overflow = entry_outcome::overflow;
constexpr auto mismatch = entry_outcome::type_mismatch;

// The value counts only when the outcome is number; the 0 in the other rows is a filler that is
// not compared.
struct syntax_case {
    const char* line;
    entry_outcome outcome;
    float value;
};

// Outcomes are compared by name so that a failed check prints words such as redo and overflow
// instead of bare enumeration values.
const char* outcome_name(entry_outcome o) {
    switch (o) {
    case number: return "number";
    case redo: return "redo";
    case overflow: return "overflow";
    case mismatch: return "type mismatch";
    }
    // Reached only by a value outside the four outcomes, and equal to none of their names, so the
    // comparison fails.
    return "?";
}

void expect_reads(const syntax_case& c) {
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    entry_value v = convert_entry(c.line);
    EXPECT_STREQ(outcome_name(v.outcome), outcome_name(c.outcome));
    if (c.outcome == number) {
        // Exact equality on purpose: the rounding tests differ by a single step of the float. It
        // takes 0 and -0 as equal, though, so the sign of a zero has to be tested separately.
        EXPECT_EQ(v.value, c.value);
    }
}

} // namespace

// Blanks drop out wherever they stand, even between two digits, so " 5 0 " is 50. A part without
// digits counts as zero, which makes a lone sign, point or E a valid 0 rather than a reason to ask
// again.
TEST(number_syntax, decimal_numbers_with_blanks_signs_and_empty_parts) {
    const syntax_case cases[] = {
        {"50", number, 50},
        {"", number, 0},
        {"   ", number, 0},
        {" 5 0 ", number, 50},
        {"8 6", number, 86},
        {"5.5", number, 5.5f},
        {"-5", number, -5},
        {"+5", number, 5},
        {"- 5 . 2 5", number, -5.25f},
        {".25", number, 0.25f},
        {"7.", number, 7},
        {"-", number, 0},
        {".", number, 0},
        {"E", number, 0},
        {"E5", number, 0},
        {"0.000123", number, 0.000123f},
        {"00086", number, 86},
    };
    for (const auto& c : cases) expect_reads(c);
}

// D works like E. An exponent without digits counts as 0, with or without its sign, so "1E-" is 1.
TEST(number_syntax, e_and_d_exponents_in_either_case) {
    const syntax_case cases[] = {
        {"1E3", number, 1000},   {"1e3", number, 1000},  {"1D3", number, 1000},
        {"1d-2", number, 0.01f}, {"2.5E+1", number, 25}, {"86E0", number, 86},
        {"8.6 E 1", number, 86}, {"1E", number, 1},      {"1E-", number, 1},
        {"5E-1", number, 0.5f},
    };
    for (const auto& c : cases) expect_reads(c);
}

// Up to FFFF the top bit is a sign: &H8000 is 32768 - 65536 = -32768. From &H10000 on the number
// is plain and positive, up to 32 bits; one more than &HFFFFFFFF overflows. Without a letter the
// digits are octal: &17 is 1 * 8 + 7 = 15.
TEST(number_syntax, ampersand_numbers_are_signed_16_bit_up_to_ffff) {
    const syntax_case cases[] = {
        {"&H50", number, 80},
        {"&H56", number, 86},
        {"&h56", number, 86},
        {" &H56 ", number, 86},
        {"&HFFFF", number, -1},
        {"&H8000", number, -32768},
        {"&H7FFF", number, 32767},
        {"&H10000", number, 65536},
        {"&HFFFFFFFF", number, 4294967295.0f},
        {"&O17", number, 15},
        {"&o17", number, 15},
        {"&17", number, 15},
        {"&O177777", number, -1},
        {"&", number, 0},
        {"&H", number, 0},
        {"&H 56", redo, 0}, // no blanks inside
        {"&O8", redo, 0},   // 8 is no octal digit
        {"&HG", redo, 0},
        {"-&H10", redo, 0}, // a sign is no part of an ampersand number
        {"&H100000000", overflow, 0},
    };
    for (const auto& c : cases) expect_reads(c);
}

// A mark only checks; it does not convert, so "5.7%" stays 5.7. For % the digits before the point
// must lie in -32768 to 32767, for & in the signed 32-bit range, and there must be at least one
// such digit. The check cannot be made on the single: 2147483647 rounds to 2147483648 there, which
// the next row refuses.
TEST(number_syntax, type_marks_check_the_digits_before_the_point) {
    const syntax_case cases[] = {
        {"5!", number, 5},
        {"5#", number, 5},
        {"5%", number, 5},
        {"5&", number, 5},
        {"5.7%", number, 5.7f},
        {"32767%", number, 32767},
        {"32768%", mismatch, 0},
        {"-32768%", number, -32768},
        {"-32769%", mismatch, 0},
        {".5%", mismatch, 0},
        {"%", mismatch, 0},
        {"-%", mismatch, 0},
        {"1E5%", number, 100000}, // the exponent is not looked at
        {"2147483647&", number, 2147483647.0f},
        {"2147483648&", mismatch, 0},
        {"-2147483648&", number, -2147483648.0f},
        {".5&", mismatch, 0},
        {"&HFFFF%", number, -1},
        {"&H8000%", number, -32768},
        {"&H10000%", mismatch, 0},
        {"5%%", redo, 0},
        {"5!x", redo, 0},
    };
    for (const auto& c : cases) expect_reads(c);
}

// A good beginning is not enough: the line has to be used up. A second point, exponent or sign, a
// comma or a control character asks again instead of giving the 5 in front of it.
TEST(number_syntax, anything_after_the_number_asks_again) {
    const syntax_case cases[] = {
        {"5,5", redo, 0}, {"abc", redo, 0},   {"5.5.5", redo, 0},
        {"5x", redo, 0},  {"1E5E5", redo, 0}, {"5 -", redo, 0},
        {"--5", redo, 0}, {"x5", redo, 0},    {"5\x01", redo, 0},
    };
    for (const auto& c : cases) expect_reads(c);
}

// Counting starts at the first digit that is not zero and goes on across the point: 16777217 has 8
// digits and .0000000001 adds 10, which makes 18. In the last row 22 digits are cut to
// 123456789012345678, and the four dropped ones still count as a factor of 10^4 before E-13 is
// applied.
TEST(number_syntax, only_eighteen_significant_digits_count) {
    // 16777217 lies halfway between two singles: with 18 digits the trailing
    // 1 is still seen and the value rounds up, with 19 it is dropped and the
    // tie goes to the even single below.
    const syntax_case cases[] = {
        {"16777217", number, 16777216},
        {"16777217.0000000001", number, 16777218},   // 18 digits
        {"16777217.00000000001", number, 16777216},  // 19 digits
        {"0016777217.0000000001", number, 16777218}, // leading zeros do not count
        {"0.0000000167772170000000001E15", number, 16777218},
        {"0.00000001677721700000000001E15", number, 16777216},
        // Uncounted digits before the point still move it.
        {"100000000000000000000", number, 1e20f},
        {"1234567890123456789012E-13", number, 123456789.0f},
    };
    for (const auto& c : cases) expect_reads(c);
}

// Too large is an error, too small is not: it becomes a plain 0. Exponents far beyond an int must
// not wrap round, and zero digits stay zero under any exponent.
TEST(number_syntax, limits_of_single_precision) {
    // About 1.4e-45. 1E-45 lies above half of it and rounds up to it; 1E-46 lies below and gives
    // 0.
    const float tiniest = std::numeric_limits<float>::denorm_min();
    const syntax_case cases[] = {
        {"1E38", number, 1e38f},
        {"3.4028235E38", number, FLT_MAX},
        {"-3.4028235E38", number, -FLT_MAX},
        {"1E39", overflow, 0},
        {"-1E39", overflow, 0},
        {"340282368000000000000000000000000000000", overflow, 0},
        {"1E99999999999", overflow, 0},
        {"0E99999999999", number, 0},
        {"1E-40", number, 1e-40f},
        {"1E-45", number, tiniest},
        {"1E-46", number, 0},
        {"-1E-46", number, 0},
        {"1E-99999999999", number, 0},
    };
    for (const auto& c : cases) expect_reads(c);
    // The table cannot show this, because its comparison takes -0 for 0.
    EXPECT_FALSE(std::signbit(convert_entry("-1E-46").value)) << "no negative zero";
    EXPECT_FALSE(std::signbit(convert_entry("-").value));
}

TEST(number_syntax, rounding_is_from_the_decimal_text_not_through_a_double) {
    // Just above the half between 1 and the next single: through a double it
    // would become the half itself and tie down to 1.
    entry_value v = convert_entry("1.00000005960464478");
    // Stops here on any other outcome, since the value is compared only for a number.
    ASSERT_EQ(v.outcome, number);
    EXPECT_EQ(v.value, 1.0f + 0x1p-23f);
    EXPECT_EQ(convert_entry("1.00000005960464477").value, 1.0f);
}
