// Entry lines to singles. The significant digits and the decimal exponent are
// collected as text and converted once, so the result is correctly rounded
// from the decimal value typed (never through a double).
#include "number_syntax.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Digits past these still move the point but no longer change the value.
constexpr int significant_limit = 18;
// An exponent beyond this overflows or vanishes whatever the digits are.
constexpr int exponent_limit = 100000;

namespace {

struct scan {
    const std::string& line;
    size_t at = 0;

    int peek() const { return at < line.size() ? static_cast<unsigned char>(line[at]) : -1; }
    void skip_blanks() {
        while (peek() == ' ') ++at;
    }
    // Blanks are ignored inside a decimal number: the next character after them.
    int peek_past_blanks() {
        skip_blanks();
        return peek();
    }
};

// The digits before any point or exponent, as the type marks test them.
struct integer_part {
    bool present = false;
    int64_t magnitude = 0; // saturates well above the 32-bit range
};

struct number {
    bool negative = false;
    std::string digits;        // significant digits, at most significant_limit
    int exponent = 0;          // value = digits x 10^exponent
    bool integer_form = false; // &H, &O or &: the value is whole_value
    int64_t whole_value = 0;
    integer_part integer;
};

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_value(int c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr int64_t saturation = int64_t(1) << 40;

// &H hex, &O or & alone octal; no blanks inside. Values 0 to 65535 are
// signed 16-bit numbers, larger ones keep their value.
bool scan_integer_form(scan& s, number& n) {
    ++s.at; // the ampersand
    int base = 8;
    if (s.peek() == 'H' || s.peek() == 'h') {
        base = 16;
        ++s.at;
    } else if (s.peek() == 'O' || s.peek() == 'o') {
        ++s.at;
    }
    int64_t value = 0;
    bool any = false;
    for (;;) {
        int d = hex_value(s.peek());
        if (d < 0 || d >= base) break;
        value = std::min(value * base + d, saturation);
        any = true;
        ++s.at;
    }
    if (value <= 0xFFFF && value >= 0x8000) value -= 0x10000;
    n.integer_form = true;
    n.whole_value = value;
    n.integer.present = any;
    n.integer.magnitude = value < 0 ? -value : value;
    n.negative = value < 0;
    return value <= 0xFFFFFFFFll; // more than 32 bits: too large
}

void scan_decimal(scan& s, number& n) {
    int c = s.peek_past_blanks();
    if (c == '+' || c == '-') {
        n.negative = c == '-';
        ++s.at;
    }
    bool point = false;
    for (;;) {
        c = s.peek_past_blanks();
        if (c == '.' && !point) {
            point = true;
            ++s.at;
            continue;
        }
        if (!is_digit(c)) break;
        ++s.at;
        if (!point) {
            n.integer.present = true;
            n.integer.magnitude = std::min(n.integer.magnitude * 10 + (c - '0'), saturation);
        }
        if (n.digits.empty() && c == '0') {
            if (point) --n.exponent; // a leading zero after the point
            continue;
        }
        if (static_cast<int>(n.digits.size()) < significant_limit) {
            n.digits += static_cast<char>(c);
            if (point) --n.exponent;
        } else if (!point) {
            ++n.exponent; // an uncounted digit still moves the point
        }
    }
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        ++s.at;
        bool negative_exponent = false;
        c = s.peek_past_blanks();
        if (c == '+' || c == '-') {
            negative_exponent = c == '-';
            ++s.at;
        }
        int exponent = 0;
        while (is_digit(c = s.peek_past_blanks())) {
            exponent = std::min(exponent * 10 + (c - '0'), exponent_limit);
            ++s.at;
        }
        n.exponent += negative_exponent ? -exponent : exponent;
    }
}

// The nearest single to digits x 10^exponent; false when that is too large.
bool to_single(const number& n, float* value) {
    if (n.digits.empty()) {
        *value = 0;
        return true;
    }
    char canonical[64];
    std::snprintf(canonical, sizeof canonical, "%se%d", n.digits.c_str(), n.exponent);
    float magnitude = std::strtof(canonical, nullptr);
    if (std::isinf(magnitude)) return false;
    *value = magnitude == 0 ? 0.0f : n.negative ? -magnitude : magnitude;
    return true;
}

bool fits(const integer_part& integer, bool negative, int64_t lowest, int64_t highest) {
    if (!integer.present) return false;
    int64_t value = negative ? -integer.magnitude : integer.magnitude;
    return value >= lowest && value <= highest;
}

} // namespace

entry_value convert_entry(const std::string& line) {
    scan s{line};
    number n;
    s.skip_blanks();
    bool in_range = true;
    if (s.peek() == '&')
        in_range = scan_integer_form(s, n);
    else
        scan_decimal(s, n);
    int mark = s.peek();
    if (mark == '!' || mark == '#' || mark == '%' || mark == '&') ++s.at;
    s.skip_blanks();
    if (s.at != line.size()) return {entry_outcome::redo, 0};

    if (mark == '%' && !fits(n.integer, n.negative, -32768, 32767))
        return {entry_outcome::type_mismatch, 0};
    if (mark == '&' && !fits(n.integer, n.negative, INT32_MIN, INT32_MAX))
        return {entry_outcome::type_mismatch, 0};
    if (!in_range) return {entry_outcome::overflow, 0};
    float value;
    if (n.integer_form)
        value = static_cast<float>(n.whole_value);
    else if (!to_single(n, &value))
        return {entry_outcome::overflow, 0};
    return {entry_outcome::number, value};
}
