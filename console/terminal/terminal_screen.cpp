// Grids, colours and the sequences that update a terminal.
#include "terminal_screen.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <unordered_map>

#include "code_page.h"
#include "palette.h"

// ---------------------------------------------------------------- grid

void blank_grid(terminal_grid& grid, int columns, int rows) {
    // assign throws away the old cells as well as resizing, so nothing of an earlier frame
    // survives. Cells lie row by row, which append_grid_changes counts on when it indexes row *
    // columns + column.
    grid.columns = columns;
    grid.rows = rows;
    grid.cells.assign(static_cast<size_t>(columns) * rows, terminal_cell{});
    grid.cursor_shown = false;
    grid.cursor_row = grid.cursor_column = 0;
}

// ---------------------------------------------------------------- characters

// TERM names a VT100 or one of its kin: no colours, ASCII.
static bool vt_family(const std::string& term) {
    // The digit after "vt" keeps out other names with the same start: "vt220" matches, "vte"
    // doesn't. The length test comes first because term[2] is read last.
    return term.size() >= 3 && term.compare(0, 2, "vt") == 0 && term[2] >= '0' && term[2] <= '9';
}

// Whether every byte of set is a character of its own (ISO-8859-1, KOI8-R,
// CP850), not a part of a longer one (EUC-JP, GB18030, Big5): a lead byte
// alone is an incomplete input.
static bool one_byte_set(const std::string& set) {
    iconv_t from = iconv_open("UTF-32LE", set.c_str());
    if (from == reinterpret_cast<iconv_t>(-1)) return false;
    bool one = true;
    for (int b = 0x80; b < 0x100 && one; ++b) {
        char in = static_cast<char>(b), out[16];
        char *source = &in, *target = out;
        size_t in_left = 1, out_left = sizeof out;
        iconv(from, nullptr, nullptr, nullptr, nullptr);
        if (iconv(from, &source, &in_left, &target, &out_left) == static_cast<size_t>(-1) &&
            errno == EINVAL)
            one = false;
    }
    iconv_close(from);
    return one;
}

bool terminal_kind_of(const char* colorterm, const char* term, const char* codeset,
                      terminal_kind* kind, std::string* reason) {
    std::string t = term ? term : "", set = codeset ? codeset : "";
    if (t == "dumb") {
        *reason = "the terminal (TERM=dumb) cannot place text; a terminal that can, or the "
                  "window, shows the PC";
        return false;
    }
    kind->depth = color_depth_of(colorterm, term);
    kind->console_font = t.compare(0, 5, "linux") == 0;
    kind->codeset = set;
    // The C locale names no set: the terminal's own, UTF-8 nowadays.
    bool utf8 = set.empty() || set == "UTF-8" || set == "utf8" || set == "ANSI_X3.4-1968";
    if (vt_family(t)) {
        kind->characters = character_set::ascii;
    } else if (utf8) {
        kind->characters = character_set::unicode;
    } else {
        iconv_t probe = iconv_open(set.c_str(), "UTF-32LE");
        if (probe == reinterpret_cast<iconv_t>(-1)) {
            *reason = "the locale's character set " + set + " is unknown here";
            return false;
        }
        iconv_close(probe);
        if (!one_byte_set(set)) {
            *reason = "the locale's character set " + set +
                      " is neither UTF-8 nor of one byte a character; a UTF-8 locale shows the PC";
            return false;
        }
        kind->characters = character_set::locale_bytes;
    }
    return true;
}

// The terminal's character set and, for a locale's one-byte set, the byte of
// each character met so far (0 for one it lacks).
static character_set shown_characters = character_set::unicode;
static bool console_glyphs = false;
// iconv_open returns -1 on failure, so the same value stands for "no converter" here, and
// append_character tests for it.
static iconv_t to_locale = reinterpret_cast<iconv_t>(-1);
static std::unordered_map<char32_t, char> locale_byte_of;

bool console_font_has(char32_t c) {
    // Code page 437's characters that Lat15-Fixed16 and its kin lack.
    static constexpr char32_t lacking[] = U"☺☻♥♣♠◘○◙♂♀♪♫☼►◄↕▬↨∟↔⌂₧⌐▓▄▌▐▀αΓΣστΦΘΩδ∞φε∩≡⌠⌡∙√";
    if (c < 0x80) return true;
    if (unicode_to_cp437(c) <= 0) return false;
    for (char32_t l : lacking)
        if (l == c) return false;
    return true;
}

void use_characters(const terminal_kind& kind) {
    shown_characters = kind.characters;
    console_glyphs = kind.console_font;
    locale_byte_of.clear();
    if (to_locale != reinterpret_cast<iconv_t>(-1)) iconv_close(to_locale);
    to_locale = reinterpret_cast<iconv_t>(-1);
    if (kind.characters == character_set::locale_bytes)
        to_locale = iconv_open(kind.codeset.c_str(), "UTF-32LE");
}

// A stand-in from ASCII for a character the set lacks.
static char plain_form(char32_t c) {
    // The two tables run in step: a character's place in accented is its replacement's place in
    // plain, so È at 14 gives the E at 14. An entry added to one needs its partner at the same
    // place in the other.
    static const char32_t accented[] = U"ÀÁÂÃÄÅàáâãäåÇçÈÉÊËèéêëÌÍÎÏìíîïÑñÒÓÔÕÖØòóôõöøÙÚÛÜùúûüÝýÿ";
    static const char plain[] = "AAAAAAaaaaaaCcEEEEeeeeIIIIiiiiNnOOOOOOooooooUUUUuuuuYyy";
    for (size_t i = 0; accented[i]; ++i)
        if (accented[i] == c) return plain[i];
    // These single characters lie inside the two ranges tested further down, so they must be
    // picked out first or they would become + or #.
    if (c == U'─' || c == U'═' || c == U'▀' || c == U'▄') return '-';
    if (c == U'│' || c == U'║' || c == U'▌' || c == U'▐') return '|';
    if (c >= 0x2500 && c < 0x2580) return '+'; // the rest of the box drawing
    if (c >= 0x2580 && c < 0x25A0) return '#'; // blocks and shades
    return '?';
}

// The byte of c in the locale's set, 0 where it has none.
static char locale_byte(char32_t c) {
    auto found = locale_byte_of.find(c);
    if (found != locale_byte_of.end()) return found->second;
    char in[4] = {static_cast<char>(c & 255), static_cast<char>(c >> 8 & 255),
                  static_cast<char>(c >> 16 & 255), static_cast<char>(c >> 24 & 255)};
    char converted[8];
    char *from = in, *to = converted;
    size_t in_left = 4, out_left = sizeof converted;
    char byte = 0;
    iconv(to_locale, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to_locale, &from, &in_left, &to, &out_left) != static_cast<size_t>(-1) &&
        sizeof converted - out_left == 1)
        byte = converted[0];
    locale_byte_of.emplace(c, byte);
    return byte;
}

bool characters_have(char32_t c) {
    if (console_glyphs && !console_font_has(c)) return false;
    if (shown_characters == character_set::unicode || c < 0x80) return true;
    if (shown_characters == character_set::ascii || to_locale == reinterpret_cast<iconv_t>(-1))
        return false;
    return locale_byte(c) != 0;
}

void append_character(std::string& out, char32_t c) {
    if (console_glyphs && !console_font_has(c)) {
        out += c == U'▓' ? "█" : std::string(1, plain_form(c));
        return;
    }
    if (shown_characters == character_set::unicode || c < 0x80) {
        append_utf8(out, c);
        return;
    }
    if (shown_characters == character_set::ascii || to_locale == reinterpret_cast<iconv_t>(-1)) {
        out += plain_form(c);
        return;
    }
    char byte = locale_byte(c);
    out += byte ? byte : plain_form(c);
}

// ---------------------------------------------------------------- colours

color_depth color_depth_of(const char* colorterm, const char* term) {
    std::string c = colorterm ? colorterm : "", t = term ? term : "";
    if (vt_family(t)) return color_depth::monochrome;
    // Its 24-bit and 256-colour forms are shoehorned into the same 16.
    if (t.compare(0, 5, "linux") == 0) return color_depth::console_16_8;
    if (c == "truecolor" || c == "24bit") return color_depth::direct;
    if (t.find("256color") != std::string::npos) return color_depth::indexed_256;
    return color_depth::standard_16;
}

static int red_of(uint32_t c) {
    return static_cast<int>(c >> 16 & 255);
}
static int green_of(uint32_t c) {
    return static_cast<int>(c >> 8 & 255);
}
static int blue_of(uint32_t c) {
    return static_cast<int>(c & 255);
}
// A colour in DIN99d, a space where distances go as the eye sees them (a
// dark navy stays nearer navy than the grey of its lightness).
struct perceived {
    // l is lightness; a and b are the two colour axes. Greys lie near 0 on both, so the length of
    // (a, b) tells how colourful something is.
    float l, a, b;
};
static perceived perceived_of(uint32_t c) {
    // Undoes the sRGB curve, since the matrix that follows holds only for linear light. The short
    // straight piece covers the values near black.
    auto linear = [](int v) {
        float x = static_cast<float>(v) / 255.0f;
        return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
    };
    float r = linear(red_of(c)), g = linear(green_of(c)), b = linear(blue_of(c));
    float x = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    float z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    x = 1.12f * x - 0.12f * z; // DIN99d's adjusted X
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    // White's X gets the same adjustment as x above. Without it, white and the greys would come
    // out tinted.
    float white_x = 1.12f * 0.9505f - 0.12f * 1.089f;
    float fx = f(x / white_x), fy = f(y), fz = f(z / 1.089f);
    float lab_l = 116 * fy - 16, lab_a = 500 * (fx - fy), lab_b = 200 * (fy - fz);
    // DIN99d turns the colour axes by 50 degrees before it stretches one of them; the angle is
    // added back to the hue below.
    constexpr float angle = 50.0f * 3.14159265f / 180.0f;
    float e = lab_a * std::cos(angle) + lab_b * std::sin(angle);
    float ff = 1.14f * (-lab_a * std::sin(angle) + lab_b * std::cos(angle));
    // The logarithm squeezes strong colours together, where the eye tells steps apart less well. A
    // pure grey has e and ff near 0 and so a chroma near 0.
    float chroma = 22.5f * std::log(1 + 0.06f * std::sqrt(e * e + ff * ff));
    float hue = std::atan2(ff, e) + angle;
    return {325.22f * std::log(1 + 0.0036f * lab_l), chroma * std::cos(hue),
            chroma * std::sin(hue)};
}
// How far the terminal's colour q is from p. Losing colour counts half again:
// a dark navy sky is shown in the terminal's navy, not in the grey of its
// lightness, which is about as near.
static float distance(const perceived& p, const perceived& q) {
    // The result is a squared distance, good only for comparing. The arguments can't be swapped: p
    // is the wanted colour, q the terminal's. With a chroma of 20 in p and 4 in q, lost is 16 and
    // adds 128; a q more colourful than p adds nothing here.
    float l = p.l - q.l, a = p.a - q.a, b = p.b - q.b;
    float lost = std::max(0.0f, std::hypot(p.a, p.b) - std::hypot(q.a, q.b));
    return l * l + a * a + b * b + 0.5f * lost * lost;
}

// The 256-colour palette's fixed part: a 6 x 6 x 6 cube and 24 greys. Its
// first 16 entries are the terminal's own and are not counted on.
static uint32_t indexed_color(int i) {
    // i must be 16 to 255. The greys run from 8 at 232 to 238 at 255.
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    if (i >= 232) {
        uint32_t v = static_cast<uint32_t>(8 + 10 * (i - 232));
        return v << 16 | v << 8 | v;
    }
    // The cube counts blue fastest, then green, then red. For 208, n is 192: red 192 / 36 = 5,
    // green 32 % 6 = 2, blue 0, which gives 255, 135, 0.
    int n = i - 16;
    return static_cast<uint32_t>(levels[n / 36]) << 16 |
           static_cast<uint32_t>(levels[n / 6 % 6]) << 8 | static_cast<uint32_t>(levels[n % 6]);
}

int nearest_256(uint32_t c) {
    // Built once, at the first call. Entries 0 to 15 stay zero and are never compared, because the
    // search starts at 16.
    static const std::vector<perceived> palette = [] {
        std::vector<perceived> p(256);
        for (int i = 16; i < 256; ++i) p[i] = perceived_of(indexed_color(i));
        return p;
    }();
    // Frames ask for the same few colours over and over.
    static thread_local uint32_t last_color = 0xFFFFFFFFu;
    static thread_local int last = 16;
    // Packed colours use 24 bits, so none equals the initial 0xFFFFFFFF and the first call does
    // search. The pair is kept per thread and needs no lock.
    if (c == last_color) return last;
    perceived p = perceived_of(c);
    int best = 16;
    for (int i = 17; i < 256; ++i)
        if (distance(p, palette[i]) < distance(p, palette[best])) best = i;
    last_color = c;
    return last = best;
}

// The 16 colours in the terminal's order (black, red, green, yellow, blue,
// magenta, cyan, white, then the bright ones), as a VGA shows them.
static uint32_t standard_color(int i) {
    // A VGA number has blue in bit 0 and red in bit 2, the terminal's the other way round, so 1
    // and 4, and 3 and 6, change places. Bright red, 9 here, is VGA colour 12.
    static constexpr int vga_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const uint8_t* s = standard_colors[vga_of_ansi[i % 8] + (i >= 8 ? 8 : 0)];
    return static_cast<uint32_t>(widen_component(s[0])) << 16 |
           static_cast<uint32_t>(widen_component(s[1])) << 8 | widen_component(s[2]);
}

int nearest_16(uint32_t c, int count) {
    static const std::vector<perceived> palette = [] {
        std::vector<perceived> p(16);
        for (int i = 0; i < 16; ++i) p[i] = perceived_of(standard_color(i));
        return p;
    }();
    perceived p = perceived_of(c);
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (distance(p, palette[i]) < distance(p, palette[best])) best = i;
    return best;
}

// A rough weighting in whole numbers, from 0 to 2040. It serves only to tell which of two colours
// is the lighter.
static int lightness(uint32_t c) {
    return 2 * red_of(c) + 5 * green_of(c) + blue_of(c);
}

// SGR parameters for a colour as ink (foreground) or paper (background).
static void append_color(std::string& out, uint32_t c, bool paper, color_depth depth) {
    char s[32];
    switch (depth) {
    case color_depth::direct:
        std::snprintf(s, sizeof s, "%d;2;%d;%d;%d", paper ? 48 : 38, red_of(c), green_of(c),
                      blue_of(c));
        break;
    case color_depth::indexed_256:
        std::snprintf(s, sizeof s, "%d;5;%d", paper ? 48 : 38, nearest_256(c));
        break;
    case color_depth::standard_16:
    case color_depth::console_16_8:
    case color_depth::monochrome: {
        int n = nearest_16(c, paper && depth == color_depth::console_16_8 ? 8 : 16);
        std::snprintf(s, sizeof s, "%d", (n < 8 ? (paper ? 40 : 30) : (paper ? 100 : 90)) + n % 8);
        break;
    }
    }
    out += s;
}

// ---------------------------------------------------------------- changes

void append_move(std::string& out, int row, int column) {
    char s[32];
    // Rows and columns count from 0 here but from 1 in the terminal's sequence.
    std::snprintf(s, sizeof s, "\x1b[%d;%dH", row + 1, column + 1);
    out += s;
}

// Appends what turns a terminal showing before into one showing now, and nothing at all when the
// two agree. Without before, or with another size, every cell is written. It counts on the
// terminal really showing before, so frames must reach it whole and in order.
void append_grid_changes(const terminal_grid* before, const terminal_grid& now, color_depth depth,
                         std::string& out) {
    bool all = !before || before->columns != now.columns || before->rows != now.rows;
    bool cursor_was_shown = !all && before->cursor_shown;
    // out may already hold something, so what this call drew is judged by growth from here.
    size_t start = out.size();
    // The pen as the terminal has it; unknown at the start of a frame.
    bool pen_known = false;
    uint32_t ink = 0, paper = 0;
    int row_at = -1, column_at = -1;
    for (int row = 0; row < now.rows; ++row)
        for (int column = 0; column < now.columns; ++column) {
            const terminal_cell& cell = now.cells[row * now.columns + column];
            if (!all && before->cells[row * now.columns + column] == cell) continue;
            // The cursor is hidden ahead of the first changed cell only, so that it isn't seen
            // running along with the drawing. The end of the function shows it again if it's
            // wanted.
            if (out.size() == start && cursor_was_shown) out += "\x1b[?25l";
            // Writing a cell moves the terminal's cursor on by one, so neighbouring changes need
            // no move. After a skipped cell, or at a new row, the position no longer matches and
            // one is sent.
            if (row != row_at || column != column_at) append_move(out, row, column);
            if (depth == color_depth::monochrome) {
                // No colours: reverse video where the paper is the lighter.
                bool reverse = lightness(cell.paper) > lightness(cell.ink);
                // Pairs that differ in colour but agree on which side is lighter need no new
                // sequence. The leading 0 clears the earlier state before reverse is set.
                if (!pen_known || reverse != (lightness(paper) > lightness(ink)))
                    out += reverse ? "\x1b[0;7m" : "\x1b[0m";
                pen_known = true;
                ink = cell.ink;
                paper = cell.paper;
            } else if (!pen_known || cell.ink != ink || cell.paper != paper) {
                // Only the half of the pen that changed is sent, both in one sequence when both
                // did: with 16 colours, red on blue is 31;44 between the bracket and the m.
                out += "\x1b[";
                if (!pen_known || cell.ink != ink) append_color(out, cell.ink, false, depth);
                if (!pen_known || cell.paper != paper) {
                    if (!pen_known || cell.ink != ink) out += ';';
                    append_color(out, cell.paper, true, depth);
                }
                out += 'm';
                pen_known = true;
                ink = cell.ink;
                paper = cell.paper;
            }
            // The terminal would act on these codes instead of showing them, which would upset the
            // position tracked here; a blank still fills the cell with its paper.
            char32_t c = cell.character < 0x20 || cell.character == 0x7F ? U' ' : cell.character;
            append_character(out, c);
            row_at = row;
            // Autowrap is off: after the last column the cursor stays put.
            column_at = column + 1 < now.columns ? column + 1 : -1;
        }
    bool drawn = out.size() != start;
    // Drawing leaves the terminal's cursor behind the last cell written, so it has to be placed
    // again even when the PC's cursor stood still.
    bool moved = all || drawn || before->cursor_row != now.cursor_row ||
                 before->cursor_column != now.cursor_column;
    if (now.cursor_shown && (moved || !cursor_was_shown)) {
        append_move(out, now.cursor_row, now.cursor_column);
        out += "\x1b[?25h";
    } else if (!now.cursor_shown && (all || cursor_was_shown)) {
        out += "\x1b[?25l";
    }
}

// ---------------------------------------------------------------- layout

screen_layout layout_of(video_mode mode, int columns, int rows, bool double_width_lines) {
    mode_geometry g = geometry_of(mode);
    screen_layout layout;
    // One terminal cell a PC cell, so that text reads as words; mode 13h's
    // 40 columns on double-width lines where the terminal has them, else two
    // terminal cells a PC cell where they fit, which keeps its picture near
    // its shape (a terminal cell is about twice as high as wide).
    if (mode == video_mode::mode_13h && !double_width_lines && columns >= 2 * g.columns)
        layout.cell_width = 2;
    int width = g.columns * layout.cell_width;
    if (columns < width || rows < fewest_rows) return layout;
    layout.fits = true;
    layout.shown_rows = rows < g.rows ? rows : g.rows;
    layout.left = (columns - width) / 2;
    layout.top = (rows - layout.shown_rows) / 2;
    return layout;
}

// Scrolls just far enough that the lower of the two rows, counted from 0, is the last one shown.
// With 20 shown rows, a lowest of 24 gives first_row 5, while 10 gives -9 and so 0. layout_of must
// have set shown_rows before.
void follow_rows(screen_layout& layout, int lowest_used_row, int cursor_row) {
    int lowest = lowest_used_row > cursor_row ? lowest_used_row : cursor_row;
    int first = lowest - layout.shown_rows + 1;
    layout.first_row = first > 0 ? first : 0;
}

// text broken into lines of at most columns at its blanks; false when a
// word is longer than that.
static bool wrap(const std::string& text, int columns, std::vector<std::string>& lines) {
    lines.clear();
    std::string line, word;
    size_t at = 0;
    // The search also runs with at on the end of the text, and stops once at has passed it, so the
    // last word is taken without a blank behind it.
    while (at <= text.size()) {
        size_t blank = text.find(' ', at);
        if (blank == std::string::npos) blank = text.size();
        word = text.substr(at, blank - at);
        if (static_cast<int>(word.size()) > columns) return false;
        // The 1 is the blank that joins the word to the line. At 10 columns, "Needs 80" and "x"
        // make exactly 10 and stay together; the next word starts a new line.
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = blank + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return true;
}

void compose_notice(terminal_grid& grid, int columns, int rows, int needed_columns) {
    blank_grid(grid, columns, rows);
    // The longest form that fits, wrapped: down to 20 x 5 one does whole.
    char forms[4][160];
    std::snprintf(forms[0], sizeof forms[0],
                  "Kolikkari needs a terminal of %d x %d or more; this one is %d x %d. "
                  "Ctrl-Alt-Q, or Ctrl-\\ twice, quits.",
                  needed_columns, fewest_rows, columns, rows);
    std::snprintf(forms[1], sizeof forms[1],
                  "Kolikkari needs %d x %d or more; this is %d x %d. Quit: Ctrl-Alt-Q or "
                  "Ctrl-\\ twice.",
                  needed_columns, fewest_rows, columns, rows);
    std::snprintf(forms[2], sizeof forms[2], "Needs %d x %d; this is %d x %d. Quit: Ctrl-\\ twice.",
                  needed_columns, fewest_rows, columns, rows);
    std::snprintf(forms[3], sizeof forms[3], "Needs %d x %d. Ctrl-\\ twice quits.", needed_columns,
                  fewest_rows);
    std::vector<std::string> lines;
    bool whole = false;
    // The forms go from long to short, so the first that fits in both width and height is the
    // fullest one possible.
    for (const char* form : forms)
        if (wrap(form, columns, lines) && static_cast<int>(lines.size()) <= rows) {
            whole = true;
            break;
        }
    // Smaller still: the shortest form as far as it goes.
    if (!whole && !wrap(forms[3], columns, lines)) {
        // Some word is wider than the terminal, so the text is cut every columns characters, in
        // mid-word if need be.
        lines.clear();
        std::string shortest = forms[3];
        for (size_t at = 0; at < shortest.size(); at += static_cast<size_t>(columns))
            lines.push_back(shortest.substr(at, static_cast<size_t>(columns)));
    }
    // Lines beyond the last row are dropped, which happens when even the shortest form is too
    // tall.
    for (int r = 0; r < rows && r < static_cast<int>(lines.size()); ++r)
        for (int i = 0; i < columns && i < static_cast<int>(lines[r].size()); ++i)
            grid.at(r, i).character = static_cast<uint8_t>(lines[r][i]);
}

// ---------------------------------------------------------------- text mode

int lowest_text_row(const machine& m) {
    // Searches upwards from the bottom. A blank or a 0 counts as empty only on paper 0, so a
    // coloured bar without text still counts as used. On -1, follow_rows is left with the cursor's
    // row alone.
    for (int row = text_rows - 1; row >= 0; --row)
        for (auto& cell : m.text_cells[row])
            if ((cell[0] != ' ' && cell[0] != 0) || (cell[1] >> 4 & 7) != 0) return row;
    return -1;
}

// Writes only the cells inside the layout, so the margins keep what grid held. The grid must
// already have the terminal's size, and layout.first_row must be settled, since it decides both
// the rows read and the cursor's place.
void compose_text_mode(const machine& m, const screen_layout& layout, terminal_grid& grid) {
    for (int r = 0; r < layout.shown_rows; ++r) {
        int row = layout.first_row + r;
        for (int column = 0; column < text_columns; ++column) {
            const uint8_t* cell = m.text_cells[row][column];
            terminal_cell& out = grid.at(layout.top + r, layout.left + column);
            out.character = cp437_to_unicode(cell[0]);
            // The low four bits of the attribute are the ink, bits 4 to 6 the paper; bit 7 is
            // masked off. 0x1E is ink 14 on paper 1.
            out.ink = rgb_of_dac(m.dac, cell[1] & 15);
            out.paper = rgb_of_dac(m.dac, cell[1] >> 4 & 7);
        }
    }
    // The program moves the cursor meanwhile: each field is read once.
    int cursor_row = m.cursor_row.load(std::memory_order_relaxed);
    int cursor_column = m.cursor_column.load(std::memory_order_relaxed);
    bool visible = m.cursor_visible.load(std::memory_order_relaxed) != 0;
    // The PC's cursor counts from 1. Row 25 with first_row 5 is shown row 19; a row scrolled out
    // of view falls outside the range and hides the cursor.
    int row = cursor_row - 1 - layout.first_row;
    grid.cursor_shown = visible && row >= 0 && row < layout.shown_rows && cursor_column >= 1 &&
                        cursor_column <= text_columns;
    grid.cursor_row = layout.top + row;
    grid.cursor_column = layout.left + cursor_column - 1;
}

uint32_t shown_color(uint32_t c, color_depth depth) {
    switch (depth) {
    case color_depth::direct: return c;
    case color_depth::indexed_256: return indexed_color(nearest_256(c));
    case color_depth::standard_16:
    case color_depth::console_16_8:
    case color_depth::monochrome: break;
    }
    return standard_color(nearest_16(c));
}
