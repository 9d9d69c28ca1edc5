// Number display: the exact decimal form of a single, the plain number form
// and the numeric field of a format picture.
#include <cstdio>
#include <cstring>

#include "console.h"

// ---------------------------------------------------------------- decimal form

constexpr int kept_digits = 16;
// A single's exact value has at most 39 integer digits (below 2^128) or 113
// significant digits (the smallest ones: 24 bits times 5^149).
constexpr int exact_digits_size = 120;

decimal_form decimal_digits(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bool negative = bits >> 31;
    int biased = static_cast<int>(bits >> 23 & 0xFF);
    uint32_t mantissa = bits & 0x7FFFFF;
    if (biased == 0 && mantissa == 0) return {false, "0", 0};
    // |x| = mantissa x 2^power exactly.
    int power = biased == 0 ? -149 : biased - 150;
    if (biased != 0) mantissa |= 0x800000;

    // The exact value as decimal digits, lowest first: 2^-k = 5^k x 10^-k.
    uint8_t digit[exact_digits_size];
    int count = 0;
    for (; mantissa != 0; mantissa /= 10) digit[count++] = static_cast<uint8_t>(mantissa % 10);
    int factor = power > 0 ? 2 : 5;
    int exponent = power > 0 ? 0 : power;
    for (int step = power > 0 ? power : -power; step > 0; --step) {
        int carry = 0;
        for (int i = 0; i < count; ++i) {
            int product = digit[i] * factor + carry;
            digit[i] = static_cast<uint8_t>(product % 10);
            carry = product / 10;
        }
        if (carry) digit[count++] = static_cast<uint8_t>(carry);
    }

    // Cut to 16 digits, the last rounded half up by the first one dropped.
    int lowest = 0; // index of the lowest digit kept
    if (count > kept_digits) {
        lowest = count - kept_digits;
        bool up = digit[lowest - 1] >= 5;
        exponent += lowest;
        for (int i = lowest; up && i < count; ++i) {
            up = digit[i] == 9;
            digit[i] = up ? 0 : digit[i] + 1;
        }
        if (up) digit[count++] = 1; // 99...9 became 100...0
    }
    while (digit[lowest] == 0) ++lowest, ++exponent;
    std::string digits;
    for (int i = count - 1; i >= lowest; --i) digits += static_cast<char>('0' + digit[i]);
    return {negative, digits, exponent};
}

// Rounds the significand to kept >= 0 digits, halves away from zero.
static void round_significand(decimal_form& f, int kept) {
    int n = static_cast<int>(f.digits.size());
    if (kept >= n) return;
    bool up = f.digits[kept] >= '5';
    f.exponent += n - kept;
    f.digits.resize(kept);
    if (up) {
        int i = kept - 1;
        for (; i >= 0 && f.digits[i] == '9'; --i) f.digits[i] = '0';
        if (i >= 0)
            ++f.digits[i];
        else
            f.digits.insert(f.digits.begin(), '1');
    } else if (kept == 0) {
        f.digits = "0";
        f.exponent = 0;
        return;
    }
    while (f.digits.size() > 1 && f.digits.back() == '0') f.digits.pop_back(), ++f.exponent;
}

// Digits before the point; 0 or less below 1.
static int integer_digits(const decimal_form& f) {
    return f.digits == "0" ? 0 : f.exponent + static_cast<int>(f.digits.size());
}

// The digit of place 10^place ('0' where the significand has none).
static char digit_at(const decimal_form& f, int place) {
    int index = integer_digits(f) - 1 - place;
    if (index < 0 || index >= static_cast<int>(f.digits.size())) return '0';
    return f.digits[index];
}

// ---------------------------------------------------------------- plain form

constexpr int plain_digits = 7;

void print_number(float x) {
    decimal_form f = decimal_digits(x);
    round_significand(f, plain_digits);
    int n = static_cast<int>(f.digits.size());
    int whole_digits = f.exponent + n; // before the point; 0 or less below 1
    text number;
    if (f.exponent >= -plain_digits && f.exponent <= plain_digits && whole_digits <= plain_digits) {
        if (whole_digits <= 0)
            number = "." + text(-whole_digits, '0') + f.digits;
        else if (whole_digits >= n)
            number = f.digits + text(whole_digits - n, '0');
        else
            number = f.digits.substr(0, whole_digits) + "." + f.digits.substr(whole_digits);
    } else {
        number = f.digits.substr(0, 1);
        if (n > 1) number += "." + f.digits.substr(1);
        int power = whole_digits - 1;
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "E%c%02d", power < 0 ? '-' : '+',
                      power < 0 ? -power : power);
        number += exponent;
    }
    write_item((f.negative ? "-" : " ") + number + " ");
}

// ---------------------------------------------------------------- pictures

// The numeric field of a picture: "#" for each integer place, then optionally
// "." and "#" for each decimal place.
struct numeric_field {
    size_t start, end; // picture[start, end)
    int integer_places;
    bool point;
    int decimal_places;
};

static bool find_field(const text& picture, numeric_field* field) {
    size_t size = picture.size();
    for (size_t i = 0; i < size; ++i) {
        bool hash = picture[i] == '#';
        bool point_first = picture[i] == '.' && i + 1 < size && picture[i + 1] == '#';
        if (!hash && !point_first) continue;
        size_t j = i;
        while (j < size && picture[j] == '#') ++j;
        *field = {i, j, static_cast<int>(j - i), false, 0};
        if (j < size && picture[j] == '.') {
            size_t first_decimal = ++j;
            while (j < size && picture[j] == '#') ++j;
            field->end = j;
            field->point = true;
            field->decimal_places = static_cast<int>(j - first_decimal);
        }
        return true;
    }
    return false;
}

void print_using_line(const text& picture, float x) {
    numeric_field field;
    if (!find_field(picture, &field)) fail("Illegal function call");
    for (size_t i = 0; i < field.start; ++i) put_char(static_cast<uint8_t>(picture[i]));

    int decimals = field.decimal_places;
    decimal_form f = decimal_digits(x);
    int rounded_digits = integer_digits(f) + decimals;
    if (rounded_digits >= 0) round_significand(f, rounded_digits);
    int whole_digits = integer_digits(f);
    if (whole_digits < 0) whole_digits = 0;
    int sign_width = f.negative ? 1 : 0;

    text number;
    if (sign_width) number += '-';
    for (int place = whole_digits - 1; place >= 0; --place) number += digit_at(f, place);
    text fraction;
    if (field.point) fraction += '.';
    for (int place = -1; place >= -decimals; --place) fraction += digit_at(f, place);

    int free = field.integer_places - whole_digits - sign_width;
    text shown;
    if (free < 0) {
        // Too wide for the field: the whole number behind a percent sign.
        shown = "%" + number + fraction;
    } else {
        bool zero = whole_digits == 0 && field.integer_places - sign_width >= 1;
        shown = text(free - (zero ? 1 : 0), ' ') + number + (zero ? "0" : "") + fraction;
    }
    for (unsigned char c : shown) put_char(c);
    for (size_t i = field.end; i < picture.size(); ++i) put_char(static_cast<uint8_t>(picture[i]));
    line_end();
}
