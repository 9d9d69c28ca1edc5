// libFuzzer target: any key sequence into numeric entry on an in-process
// machine, in a screen mode, start cell, colour and prompt length the input
// chooses. Before every key the line, the typing position, the cells of the
// line, the cursor and the machine's header are checked; every line that ends
// is checked against a model of the plain decimal numbers written here.
//
// Input: mode, start row, start column, prompt length, colour, then keys:
// 00h and a scan code (a key without a character), FEh (a key without a text),
// FFh (Ctrl-Break), any other byte a key with that character code.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console.h"
#include "font.h"
#include "number_entry.h"
#include "program_life.h"
#include "program_run.h"

constexpr int line_limit = 255;       // characters of an entry line
constexpr size_t counted_digits = 18; // significant digits that make a value

// ---------------------------------------------------------------- the model

// The plain decimal numbers: blanks anywhere, an optional sign, digits with at
// most one point, nothing else. Only the first 18 significant digits count,
// the rest still move the point; no digits at all read as 0.
struct model_result {
    bool plain;  // the line is in that subset
    bool fits;   // its value is a finite single
    float value; // when it fits
};

static model_result model_value(const std::string& line) {
    std::string s;
    for (char c : line)
        if (c != ' ') s += c;
    size_t at = 0;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    std::string digits;  // every digit, in order
    int after_point = 0; // how many of them follow the point
    bool point = false;
    for (; at < s.size(); ++at) {
        if (s[at] == '.' && !point) {
            point = true;
        } else if (s[at] >= '0' && s[at] <= '9') {
            digits += s[at];
            if (point) ++after_point;
        } else {
            return {false, false, 0};
        }
    }
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {true, true, 0};
    std::string significant = digits.substr(first);
    long exponent = -after_point;
    if (significant.size() > counted_digits) {
        exponent += static_cast<long>(significant.size() - counted_digits);
        significant.resize(counted_digits);
    }
    std::string decimal = significant + "e" + std::to_string(exponent);
    float magnitude = std::strtof(decimal.c_str(), nullptr);
    if (std::isinf(magnitude)) return {true, false, 0};
    return {true, true, negative ? -magnitude : magnitude};
}

// ---------------------------------------------------------------- one run

static machine* m;
static video_mode mode;
static mode_geometry grid;
static int color;
static uint8_t dac_at_start[dac_entries][3];

static const uint8_t* keys;
static size_t key_count, key_index;
static bool keys_ended;     // the last key was handed over: Ctrl-Break ends the entry
static bool enter_pending;  // the last key was Enter and the line not yet judged
static std::string entered; // the line Enter ended

[[noreturn]] static void finding(const char* what) {
    std::fprintf(stderr, "numeric entry: %s\n", what);
    std::abort();
}

static void check(bool ok, const char* what) {
    if (!ok) finding(what);
}

// The cell at place shows character c in the entry's colour.
static bool cell_shows(cell_place place, uint8_t c) {
    if (mode == video_mode::text)
        return m->text_cells[place.row - 1][place.column - 1][0] == c &&
               m->text_cells[place.row - 1][place.column - 1][1] == text_attribute;
    int height = grid.cell_height;
    const uint8_t* glyph = height == 8 ? font_8x8[c] : font_8x16[c];
    for (int r = 0; r < height; ++r) {
        const uint8_t* pixels =
            pixel_row(*m, (place.row - 1) * height + r) + (place.column - 1) * 8;
        for (int x = 0; x < 8; ++x)
            if (pixels[x] != ((glyph[r] & (0x80 >> x)) ? color : 0)) return false;
    }
    return true;
}

static void check_machine() {
    check(m->magic == machine_magic && m->size == sizeof(machine), "machine header changed");
    check(m->mode == mode && m->clock == clock_source::virtual_ticks && m->self_clocked == 1,
          "machine mode or clock changed");
    check(m->key_head.load() < key_buffer_size && m->key_tail.load() < key_buffer_size,
          "keyboard ring index out of range");
    check(std::memcmp(m->dac, dac_at_start, sizeof dac_at_start) == 0, "colour table changed");
    if (mode == video_mode::mode_13h)
        for (int i = mode13_width * mode13_height; i < frame_buffer_size; ++i)
            check(m->frame_buffer[i] == 0, "written below the mode 13h screen");
}

static void check_entry() {
    entry_state e = current_entry();
    check(e.line_length >= 0 && e.line_length <= line_limit, "line longer than 255 characters");
    check(e.typing_at >= 0 && e.typing_at <= e.line_length, "typing position outside the line");
    check(e.places_known > e.line_length && e.places_known <= line_limit + 1,
          "places of the line unknown");
    // The last place known may be pending: just past the last column of a row
    // whose line end scrolls, until a character is to stand on the next row.
    for (int i = 0; i < e.places_known; ++i) {
        cell_place p = e.places[i];
        bool pending =
            i == e.places_known - 1 && p.row >= grid.rows - 1 && p.column == grid.columns + 1;
        check(p.row >= 1 && p.row <= grid.rows && p.column >= 1 &&
                  (p.column <= grid.columns || pending),
              "a cell of the line outside the grid");
    }
    for (int i = 0; i < e.line_length; ++i)
        check(cell_shows(e.places[i], e.line[i]), "the screen does not show the line");
    cell_place at = e.places[e.typing_at];
    check(m->cursor_row == at.row && m->cursor_column == at.column,
          "cursor not at the typing position");
}

// The line Enter ended was refused: a plain number that fits must not be.
static void judge_refused() {
    model_result r = model_value(entered);
    check(!(r.plain && r.fits), "a plain decimal number was refused");
}

static void judge_accepted(float value) {
    model_result r = model_value(entered);
    if (!r.plain) return;
    check(r.fits, "a plain decimal number too large was accepted");
    check(value == r.value, "accepted value differs from the model");
}

// Before each key: check, then hand over the next key, or Ctrl-Break when
// there is none, which ends the entry with its mark taken off (a power-off
// would leave it for the next input to take off).
static void before_key() {
    if (enter_pending) {
        enter_pending = false;
        judge_refused();
    }
    check_machine();
    check_entry();
    if (key_index >= key_count) {
        keys_ended = true;
        check(push_key(*m, {key_kind::ctrl_break, 0, 0}), "keyboard ring full");
        return;
    }
    key_entry key{key_kind::code, keys[key_index], 0};
    if (keys[key_index] == 0x00 && key_index + 1 < key_count) {
        key.scan = keys[++key_index];
    } else if (keys[key_index] == 0xFE) {
        key = {key_kind::nothing, 0, 0};
    } else if (keys[key_index] == 0xFF) {
        key = {key_kind::ctrl_break, 0, 0};
    }
    ++key_index;
    if (key.kind == key_kind::code && key.ascii == 13) {
        entry_state e = current_entry();
        entered.assign(reinterpret_cast<const char*>(e.line), static_cast<size_t>(e.line_length));
        enter_pending = true;
    }
    check(push_key(*m, key), "keyboard ring full");
}

// ---------------------------------------------------------------- libFuzzer

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int fd = -1;
    m = create_machine(clock_source::virtual_ticks, &fd);
    if (!m) std::abort();
    m->self_clocked = 1;
    attach_program(m, -1, "ENTRY");
    end_program_throws = true;
    before_entry_key = before_key;
    // Text mode echoes to standard output; the fuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    static const video_mode modes[] = {video_mode::text, video_mode::mode_13h,
                                       video_mode::mode_12h};
    mode = modes[data[0] % 3];
    grid = geometry_of(mode);
    if (screen.mode == mode)
        clear_screen();
    else
        set_screen_mode(mode);
    std::memcpy(dac_at_start, m->dac, sizeof dac_at_start);
    int highest = mode == video_mode::mode_12h ? 15 : 255;
    color = mode == video_mode::text ? text_attribute : data[4] % (highest + 1);
    set_color(color);
    locate(data[1] % grid.rows + 1, data[2] % grid.columns + 1);
    text prompt(data[3], 'P');
    keys = data + 5;
    key_count = size - 5;
    key_index = 0;
    keys_ended = false;
    enter_pending = false;
    discard_keys(*m);
    while (!keys_ended) {
        try {
            float value = input_number(prompt);
            enter_pending = false;
            judge_accepted(value);
            check_machine();
        } catch (const console_error& error) {
            check(error.user_break, "a console error other than Break");
        }
    }
    return 0;
}
