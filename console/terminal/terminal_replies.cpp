// Replies to the start's questions that no key is: found in the terminal's
// bytes before the key reader sees them.
#include "terminal_replies.h"

#include <algorithm>

constexpr char esc = 0x1B;
constexpr size_t longest_reply = 64; // longer is no reply of these

static bool reply_byte(char c) {
    return (c >= '0' && c <= '9') || c == ';' || c == '?' || c == '>' || c == '-';
}

// The numbers of a reply's parameters, signed, bounded; false when one is
// no number.
static bool numbers_of(const std::string& p, size_t from, int* values, int count) {
    for (int k = 0; k < count; ++k) {
        bool negative = from < p.size() && p[from] == '-';
        if (negative) ++from;
        size_t start = from;
        long n = 0;
        while (from < p.size() && p[from] >= '0' && p[from] <= '9')
            n = std::min(n * 10 + (p[from++] - '0'), 1000000L);
        if (from == start) return false;
        values[k] = static_cast<int>(negative ? -n : n);
        if (k + 1 < count) {
            if (from >= p.size() || p[from] != ';') return false;
            ++from;
        }
    }
    return from == p.size();
}

// Whether the reply ESC [ p final is one of ours, taken into r.
static bool take_one(terminal_replies& r, const std::string& p, char final) {
    int v[2];
    if (final == 'R' && !p.empty() && p[0] != '?' && numbers_of(p, 0, v, 2)) {
        r.cursor_column = v[1];
        return true;
    }
    if (final == 't' && p.compare(0, 2, "6;") == 0) {
        r.cell_size_said = true;
        if (numbers_of(p, 2, v, 2)) {
            r.cell_height = v[0];
            r.cell_width = v[1];
        } else {
            r.cell_height = r.cell_width = 0;
        }
        return true;
    }
    if (final == 'c' && !p.empty() && p[0] == '>') {
        size_t end = p.find(';');
        if (!numbers_of(p.substr(0, end), 1, v, 1)) v[0] = -1;
        r.terminal_type = v[0];
        return true;
    }
    // The device attributes come last: the rest is the key reader's.
    if (final == 'c' && !p.empty() && p[0] == '?') r.awaited = false;
    return false;
}

std::string take_replies(terminal_replies& r, const char* bytes, size_t count) {
    std::string s = r.held;
    s.append(bytes, count);
    r.held.clear();
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (!r.awaited || s[i] != esc) {
            out += s[i++];
            continue;
        }
        if (i + 1 == s.size()) {
            r.held = s.substr(i);
            break;
        }
        if (s[i + 1] != '[') {
            out += s[i++];
            continue;
        }
        size_t j = i + 2;
        while (j < s.size() && j - i < longest_reply && reply_byte(s[j])) ++j;
        if (j == s.size()) {
            r.held = s.substr(i);
            break;
        }
        if (!take_one(r, s.substr(i + 2, j - i - 2), s[j])) out.append(s, i, j + 1 - i);
        i = j + 1;
    }
    return out;
}

std::string release_held(terminal_replies& r) {
    std::string held;
    std::swap(held, r.held);
    return held;
}
