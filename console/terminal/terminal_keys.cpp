// Terminal input to PC keys: xterm's and the Linux console's sequences for
// the keys without a character, ESC before a key for Alt, control bytes for
// Ctrl, and UTF-8 characters in code page 437.
#include "terminal_keys.h"

#include <algorithm>
#include <iconv.h>

#include "code_page.h"
#include "key_names.h"

// ---------------------------------------------------------------- helpers

constexpr char esc = 0x1B;
constexpr char ctrl_q = 0x11;               // ESC and Ctrl-Q: Ctrl-Alt-Q switches the machine off
constexpr unsigned char meta_ctrl_q = 0x91; // Ctrl-Alt-Q where Alt sets the eighth bit
constexpr char ctrl_backslash = 0x1C;       // the terminal's quit key stands for Ctrl-Break
constexpr size_t longest_sequence = 64;     // longer unfinished sequences are garbage
constexpr size_t longest_answer = 4096;     // and longer unfinished graphics answers

// The PC's key in a form, as the table gives it.
static void pressed(std::vector<terminal_input>& out, pc_key k, int form) {
    key_entry key;
    if (press_of(k, form, &key) == key_press::key) out.push_back({input_kind::key, key});
}

static void nothing(std::vector<terminal_input>& out) {
    out.push_back({input_kind::key, {key_kind::nothing, 0, 0}});
}

// xterm's modifier parameter: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl.
static int form_of(int parameter) {
    int bits = parameter > 1 ? parameter - 1 : 0;
    return key_form((bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0);
}

// ---------------------------------------------------------------- sequences

// The keys of CSI number ~, by number.
static const struct {
    int number;
    pc_key key;
} tilde_keys[] = {
    {1, pc_key::home},    {2, pc_key::insert},    {3, pc_key::del},  {4, pc_key::end},
    {5, pc_key::page_up}, {6, pc_key::page_down}, {7, pc_key::home}, {8, pc_key::end},
    {11, pc_key::f1},     {12, pc_key::f2},       {13, pc_key::f3},  {14, pc_key::f4},
    {15, pc_key::f5},     {17, pc_key::f6},       {18, pc_key::f7},  {19, pc_key::f8},
    {20, pc_key::f9},     {21, pc_key::f10},      {23, pc_key::f11}, {24, pc_key::f12},
};

// The keys of CSI and SS3 final bytes.
static const struct {
    char final;
    pc_key key;
} final_keys[] = {
    {'A', pc_key::up},   {'B', pc_key::down}, {'C', pc_key::right}, {'D', pc_key::left},
    {'H', pc_key::home}, {'F', pc_key::end},  {'P', pc_key::f1},    {'Q', pc_key::f2},
    {'R', pc_key::f3},   {'S', pc_key::f4},
};

// CSI parameters and final byte; private sequences (answers to queries) are skipped.
static void csi_key(std::vector<terminal_input>& out, const std::string& body, char final) {
    if (!body.empty() && (body[0] < '0' || body[0] > ';')) return;
    std::vector<int> parameters{0};
    for (char c : body) {
        if (c == ';')
            parameters.push_back(0);
        else if (c >= '0' && c <= '9' && parameters.back() < 1000)
            parameters.back() = parameters.back() * 10 + (c - '0');
    }
    int form = form_of(parameters.size() > 1 ? parameters[1] : 0);
    if (final == 'Z') return pressed(out, pc_key::tab, shift_key_form);
    // rxvt's ^ after the number is Ctrl.
    if (final == '^') form = ctrl_key_form;
    if (final == '~' || final == '^') {
        for (auto& t : tilde_keys)
            if (t.number == parameters[0]) return pressed(out, t.key, form);
        return;
    }
    // F3 with modifiers is always CSI 1 ; m R: any other first number is a
    // cursor report (a row), however late it comes, and no key.
    if (final == 'R' && body.size() > 0 && body[0] != ';' && parameters[0] != 1) return;
    for (auto& f : final_keys)
        if (f.final == final) return pressed(out, f.key, form);
}

static void ss3_key(std::vector<terminal_input>& out, char c) {
    int form = plain_key_form;
    if (c == 'M') return pressed(out, pc_key::enter, form);
    // rxvt's Ctrl with the arrows: ESC O a to d.
    if (c >= 'a' && c <= 'd') c = static_cast<char>(c - 'a' + 'A'), form = ctrl_key_form;
    for (auto& f : final_keys)
        if (f.final == c) return pressed(out, f.key, form);
}

// A control byte alone.
static void control_key(std::vector<terminal_input>& out, char c) {
    switch (c) {
    case 0: return pressed(out, pc_key::space, ctrl_key_form); // Ctrl-Space
    case '\r': return pressed(out, pc_key::enter, plain_key_form);
    case '\t': return pressed(out, pc_key::tab, plain_key_form);
    case 0x08:
    case 0x7F: return pressed(out, pc_key::backspace, plain_key_form);
    case ctrl_backslash: return pressed(out, pc_key::pause, ctrl_key_form);
    default: break;
    }
    if (c >= 1 && c <= 26) pressed(out, letter_key(c - 1), ctrl_key_form);
}

// ESC before a character: Alt and that key.
static void alt_key(std::vector<terminal_input>& out, char c) {
    if (c == '\t')
        return pressed(out, pc_key::tab, shift_key_form); // the Linux console's Shift-Tab
    char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper >= 'A' && upper <= 'Z') return pressed(out, letter_key(upper - 'A'), alt_key_form);
    if (c >= '0' && c <= '9') return pressed(out, digit_key(c - '0'), alt_key_form);
    nothing(out);
}

// The bytes a UTF-8 character takes, from its lead byte; 1 for a stray byte.
static size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Whether a CSI's parameters and final byte are the device attributes
// (ESC [ ? ... c), the last answer.
static bool attributes_answer(const std::string& body, char final) {
    return final == 'c' && !body.empty() && body[0] == '?';
}

// Decodes one key at s[at]; returns the bytes it took, 0 when it needs more.
static size_t decode_one(key_reader& reader, size_t at, std::vector<terminal_input>& out) {
    const std::string& s = reader.pending;
    unsigned char b = static_cast<unsigned char>(s[at]);
    size_t left = s.size() - at;
    if (b == meta_ctrl_q) {
        out.push_back({input_kind::switch_off, {}});
        return 1;
    }
    if (b == esc) {
        if (left < 2) return 0;
        char next = s[at + 1];
        if (next == '[') {
            // The Linux console's F1 to F5: ESC [ [ A to E.
            if (left >= 3 && s[at + 2] == '[') {
                if (left < 4) return 0;
                char f = s[at + 3];
                if (f >= 'A' && f <= 'E')
                    pressed(out, function_key_of(f - 'A' + 1), plain_key_form);
                return 4;
            }
            // Its end is looked for within its first longest_sequence bytes
            // only, so that how the bytes were split never matters.
            for (size_t i = at + 2; i < s.size() && i < at + longest_sequence; ++i) {
                unsigned char c = static_cast<unsigned char>(s[i]);
                if (c >= 0x40 && c <= 0x7E) {
                    std::string body = s.substr(at + 2, i - at - 2);
                    bool answer = answer_length(s, at, reader.answers_awaited, reader.answers) != 0;
                    if (attributes_answer(body, static_cast<char>(c)))
                        reader.answers_awaited = false;
                    if (!answer) csi_key(out, body, static_cast<char>(c));
                    return i - at + 1;
                }
                if (c < 0x20) return i - at; // broken off: the control byte starts anew
            }
            return left >= longest_sequence ? longest_sequence : 0;
        }
        if (next == 'O') {
            if (left < 3) return 0;
            ss3_key(out, s[at + 2]);
            return 3;
        }
        // A graphics answer that came late: ESC _ G ... ESC \ is skipped.
        // Another control byte ends it too: no answer holds one, and keys
        // typed meanwhile are not swallowed.
        if (next == '_') {
            for (size_t i = at + 2; i < s.size() && i < at + longest_answer; ++i) {
                unsigned char c = static_cast<unsigned char>(s[i]);
                if (c == esc) {
                    if (i + 1 >= s.size()) return 0;
                    if (s[i + 1] != '\\') return i - at;
                    answer_length(s.substr(at, i + 2 - at), 0, false, reader.answers);
                    return i + 2 - at;
                }
                if (c < 0x20) return i - at;
            }
            return left >= longest_answer ? longest_answer : 0;
        }
        if (next == ctrl_q) {
            out.push_back({input_kind::switch_off, {}});
            return 2;
        }
        if (next == esc) {
            pressed(out, pc_key::esc, plain_key_form);
            return 1;
        }
        alt_key(out, next);
        return 2;
    }
    if (b < 0x20 || b == 0x7F) {
        control_key(out, static_cast<char>(b));
        return 1;
    }
    if (reader.locale_bytes && b >= 0x80) {
        int code = unicode_to_cp437(reader.high_bytes[b - 0x80]);
        if (code > 0)
            out.push_back({input_kind::key, key_of_character(static_cast<uint8_t>(code))});
        return 1;
    }
    size_t length = utf8_length(b);
    if (left < length) return 0;
    size_t position = 0;
    std::string one = s.substr(at, length);
    long c = next_utf8(one, &position);
    if (c == meta_ctrl_q) {
        // The eighth bit as a UTF-8 terminal sends it: U+0091.
        out.push_back({input_kind::switch_off, {}});
        return length;
    }
    int code = c < 0 ? -1 : unicode_to_cp437(static_cast<char32_t>(c));
    if (code > 0) out.push_back({input_kind::key, key_of_character(static_cast<uint8_t>(code))});
    return length;
}

// ---------------------------------------------------------------- reader

void read_keys(key_reader& reader, const char* bytes, size_t count,
               std::vector<terminal_input>& out) {
    reader.pending.append(bytes, count);
    size_t at = 0;
    while (at < reader.pending.size()) {
        size_t used = decode_one(reader, at, out);
        if (used == 0) break;
        at += used;
    }
    reader.pending.erase(0, at);
}

void read_locale_bytes(key_reader& reader, const std::string& codeset) {
    iconv_t from = iconv_open("UTF-32LE", codeset.c_str());
    if (from == reinterpret_cast<iconv_t>(-1)) return;
    reader.locale_bytes = true;
    for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        unsigned char converted[8];
        char *source = &in, *target = reinterpret_cast<char*>(converted);
        size_t in_left = 1, out_left = sizeof converted;
        iconv(from, nullptr, nullptr, nullptr, nullptr);
        if (iconv(from, &source, &in_left, &target, &out_left) != static_cast<size_t>(-1) &&
            sizeof converted - out_left == 4)
            reader.high_bytes[b - 0x80] = static_cast<char32_t>(
                converted[0] | converted[1] << 8 | converted[2] << 16 | converted[3] << 24);
    }
    iconv_close(from);
}

int pending_wait_ms(const key_reader& reader) {
    const std::string& p = reader.pending;
    if (p.empty()) return -1;
    if (p.size() == 1 && p[0] == esc)
        return reader.answers_awaited ? answer_escape_wait_ms : escape_wait_ms;
    // A CSI or a graphics answer begun is no key: it waits for its end.
    if (p[0] == esc && (p[1] == '[' || p[1] == '_')) return -1;
    return escape_wait_ms;
}

void end_pending_escape(key_reader& reader, std::vector<terminal_input>& out) {
    // A lone ESC is the Esc key, and ESC O alone is Alt and O (the start of
    // a sequence that never came); anything longer is a sequence cut short,
    // or half a UTF-8 character: dropped.
    const std::string& p = reader.pending;
    if (p.size() == 1 && p[0] == esc) pressed(out, pc_key::esc, plain_key_form);
    if (p.size() == 2 && p[0] == esc && p[1] == 'O') pressed(out, pc_key::letter_o, alt_key_form);
    reader.pending.clear();
}

// ---------------------------------------------------------------- answers

// The numbers of an answer's parameters from p[from], count of them between
// semicolons and nothing after; each bounded (a larger one is no size anyone
// uses). False when one is no number (a sign, a blank, nothing).
static bool numbers_of(const std::string& p, size_t from, int* values, int count) {
    for (int k = 0; k < count; ++k) {
        size_t start = from;
        long n = 0;
        while (from < p.size() && p[from] >= '0' && p[from] <= '9')
            n = std::min(n * 10 + (p[from++] - '0'), 1000000L);
        if (from == start) return false;
        values[k] = static_cast<int>(n);
        if (k + 1 < count) {
            if (from >= p.size() || p[from] != ';') return false;
            ++from;
        }
    }
    return from == p.size();
}

// The bytes an answer's parameters are made of (a minus too: a size that
// cannot be read is still the answer).
static bool answer_byte(char c) {
    return (c >= '0' && c <= '9') || c == ';' || c == '?' || c == '>' || c == '-';
}

// The answer ESC [ body final put into a; false when it is none.
static bool csi_answer(const std::string& body, char final, bool awaited, terminal_answers& a) {
    int v[2];
    if (attributes_answer(body, final)) {
        a.attributes = true;
        // Attribute 4 is sixel graphics.
        size_t from = 1;
        while (from <= body.size()) {
            size_t semicolon = body.find(';', from);
            if (semicolon == std::string::npos) semicolon = body.size();
            if (body.compare(from, semicolon - from, "4") == 0) a.sixel = true;
            from = semicolon + 1;
        }
        return true;
    }
    if (final == 'c' && !body.empty() && body[0] == '>') {
        std::string type = body.substr(0, body.find(';'));
        a.terminal_type = numbers_of(type, 1, v, 1) ? v[0] : -1;
        return true;
    }
    if (final == 't' && body.compare(0, 2, "6;") == 0) {
        // However it is written: one that cannot be read is no size.
        a.cell_size_said = true;
        bool readable = numbers_of(body, 2, v, 2) && v[0] > 0 && v[1] > 0;
        a.cell_height = readable ? v[0] : 0;
        a.cell_width = readable ? v[1] : 0;
        return true;
    }
    // F3 with modifiers is ESC [ 1 ; m R too: while the answers are awaited
    // a report from row 1, the double-width test's, is taken for the report.
    if (final == 'R' && awaited && numbers_of(body, 0, v, 2)) {
        a.cursor_column = v[1];
        return true;
    }
    return false;
}

size_t answer_length(const std::string& s, size_t at, bool awaited, terminal_answers& a) {
    size_t left = s.size() - at;
    if (left == 1 || (left == 2 && s[at + 1] == '_')) return answer_unfinished;
    if (s.compare(at, 3, "\x1b_G") == 0) {
        size_t end = s.find("\x1b\\", at);
        if (end == std::string::npos) return left > longest_answer ? 0 : answer_unfinished;
        if (s.substr(at, end - at).find(";OK") != std::string::npos) a.kitty = true;
        return end + 2 - at;
    }
    if (s.compare(at, 2, "\x1b[") != 0) return 0;
    size_t end = at + 2;
    while (end < s.size() && answer_byte(s[end])) ++end;
    // Within the key reader's bound on a sequence, so that both end it alike.
    if (end - at >= longest_sequence) return 0;
    if (end == s.size()) return answer_unfinished;
    if (!csi_answer(s.substr(at + 2, end - at - 2), s[end], awaited, a)) return 0;
    return end + 1 - at;
}
