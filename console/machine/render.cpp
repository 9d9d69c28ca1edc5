#include "render.h"

#include <array>
#include <cstring>
#include <string>

#include "code_page.h"
#include "font.h"

// ---------------------------------------------------------------- pictures

static void render_text_mode(const machine& m, screen_image& image) {
    image.width = text_columns * text_cell_width;
    image.height = text_rows * text_cell_height;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int row = 0; row < text_rows; ++row)
        for (int column = 0; column < text_columns; ++column) {
            uint8_t b = m.text_cells[row][column][0];
            uint8_t attribute = m.text_cells[row][column][1];
            uint8_t ink = attribute & 15, paper = attribute >> 4 & 7;
            // Box-drawing characters run on into the ninth column.
            bool ninth = b >= 0xC0 && b <= 0xDF;
            for (int y = 0; y < text_cell_height; ++y) {
                uint8_t dots = font_8x16[b][y];
                uint8_t* out = &image.pixels[(row * text_cell_height + y) * image.width +
                                             column * text_cell_width];
                for (int x = 0; x < 8; ++x) out[x] = (dots & (0x80 >> x)) ? ink : paper;
                out[8] = ninth && (dots & 1) ? ink : paper;
            }
        }
}

void render_screen(const machine& m, screen_image& image) {
    std::memcpy(image.palette, m.dac, sizeof image.palette);
    switch (m.mode) {
    case video_mode::mode_13h:
        image.width = mode13_width;
        image.height = mode13_height;
        image.pixels.assign(m.frame_buffer, m.frame_buffer + mode13_width * mode13_height);
        break;
    case video_mode::mode_12h:
        image.width = mode12_width;
        image.height = mode12_height;
        image.pixels.assign(&m.mode12_pixels[0][0],
                            &m.mode12_pixels[0][0] + mode12_width * mode12_height);
        break;
    default: render_text_mode(m, image); break;
    }
}

// ---------------------------------------------------------------- text

// The grid of the mode the hardware is in; text cells are read from their
// characters, so only the graphics modes' cell height matters.
static mode_geometry cells_of(const machine& m) {
    return geometry_of(m.mode);
}

// The dots of a cell as a key for the glyph tables (16 rows of 8 bits).
struct glyph_key {
    uint64_t upper = 0, lower = 0;
    bool operator==(const glyph_key&) const = default;
};

// Glyph to code, open-addressed in twice as many slots as there are codes
// (a hash map of libc++ was 10 KB of the page's code).
struct glyph_table {
    static constexpr size_t slots = 512;
    glyph_key keys[slots];
    int16_t codes[slots] = {}; // the code plus one; 0 for an empty slot

    // The slot that holds key, or the empty one where it would go: the top
    // bits of both halves mixed (the rows of an 8-row glyph are all upper).
    size_t place_of(const glyph_key& key) const {
        uint64_t mixed = key.upper * 0x9E3779B97F4A7C15ULL ^ key.lower * 0xC2B2AE3D27D4EB4FULL;
        size_t at = static_cast<size_t>(mixed >> 55);
        while (codes[at] != 0 && !(keys[at] == key)) at = (at + 1) % slots;
        return at;
    }
};

// Glyph to code, preferring printable ASCII, then the rest of the upper half,
// then the control pictures, for glyphs that two codes share.
static glyph_table make_glyph_table(int height) {
    glyph_table table;
    auto add = [&](int code) {
        glyph_key key;
        for (int r = 0; r < height; ++r) {
            uint8_t dots = height == 8 ? font_8x8[code][r] : font_8x16[code][r];
            (r < 8 ? key.upper : key.lower) |= static_cast<uint64_t>(dots) << (8 * (r % 8));
        }
        size_t at = table.place_of(key);
        if (table.codes[at] != 0) return;
        table.keys[at] = key;
        table.codes[at] = static_cast<int16_t>(code + 1);
    };
    for (int code = 0x20; code < 0x7F; ++code) add(code);
    for (int code = 0x80; code < 0x100; ++code) add(code);
    for (int code = 1; code < 0x20; ++code) add(code);
    add(0x7F);
    return table;
}

// Eight dots as the bits of a glyph row, the leftmost dot the highest bit:
// a bit for every dot that is not colour 0.
static uint8_t dots_of(const uint8_t* pixels) {
    uint64_t eight;
    std::memcpy(&eight, pixels, sizeof eight);
    // The high bit of each byte that is not zero, then the eight high bits
    // gathered into one byte, the first dot (the lowest byte) the highest bit.
    uint64_t set =
        (((eight & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | eight) & 0x8080808080808080ULL;
    return static_cast<uint8_t>(((set >> 7) * 0x8040201008040201ULL) >> 56);
}

// The glyph code of a graphics-mode cell (0-based), ' ' for a blank cell, -1
// for dots that match no glyph.
static int match_cell(const machine& m, const mode_geometry& g, int row, int column) {
    static const auto small = make_glyph_table(8);
    static const auto big = make_glyph_table(16);
    glyph_key key;
    for (int r = 0; r < g.cell_height; ++r) {
        uint8_t dots = dots_of(pixel_row(m, row * g.cell_height + r) + column * 8);
        (r < 8 ? key.upper : key.lower) |= static_cast<uint64_t>(dots) << (8 * (r % 8));
    }
    if (key == glyph_key{}) return ' ';
    const auto& table = g.cell_height == 8 ? small : big;
    return table.codes[table.place_of(key)] - 1;
}

// Whether n bytes (a multiple of 64) are all 0: 64 at a time, the loads
// independent of each other, as a blank screen is most of what is read.
static bool all_zero(const uint8_t* bytes, size_t n) {
    using chunk = uint64_t __attribute__((vector_size(16)));
    for (size_t at = 0; at < n; at += 64) {
        chunk c[4];
        std::memcpy(c, bytes + at, sizeof c);
        chunk any = (c[0] | c[1]) | (c[2] | c[3]);
        if (any[0] | any[1]) return false;
    }
    return true;
}

// Whether every dot of a graphics-mode row of cells is colour 0 (its pixel
// rows follow each other in memory).
static bool blank_cell_row(const machine& m, const mode_geometry& g, int row) {
    return all_zero(pixel_row(m, row * g.cell_height),
                    static_cast<size_t>(g.cell_height) * static_cast<size_t>(g.width));
}

// The codes of text row (0-based) of the grid g, '?' for a cell that matches
// no glyph; false for a graphics-mode row with no dot (then out is untouched).
static bool row_codes(const machine& m, const mode_geometry& g, int row, uint8_t* out) {
    if (m.mode == video_mode::text) {
        for (int column = 0; column < g.columns; ++column)
            out[column] = m.text_cells[row][column][0];
        return true;
    }
    if (blank_cell_row(m, g, row)) return false;
    for (int column = 0; column < g.columns; ++column) {
        int code = match_cell(m, g, row, column);
        out[column] = code < 0 ? '?' : static_cast<uint8_t>(code);
    }
    return true;
}

std::string screen_row(const machine& m, int row) {
    mode_geometry g = cells_of(m);
    if (row < 1 || row > g.rows) return std::string();
    std::string codes(static_cast<size_t>(g.columns), ' ');
    if (!row_codes(m, g, row - 1, reinterpret_cast<uint8_t*>(codes.data()))) return codes;
    std::string line;
    for (char code : codes) append_utf8(line, cp437_to_unicode(static_cast<uint8_t>(code)));
    return line;
}

// Each code as the lowest code that shows the same character (0 and ' ' are
// both a blank), so that codes compare as the characters of screen_rows do.
static const uint8_t* same_character_codes() {
    static const auto table = [] {
        std::array<uint8_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            int first = 0;
            while (cp437_to_unicode(static_cast<uint8_t>(first)) !=
                   cp437_to_unicode(static_cast<uint8_t>(b)))
                ++first;
            t[b] = static_cast<uint8_t>(first);
        }
        return t;
    }();
    return table.data();
}

bool screen_contains(const machine& m, const std::string& text) {
    const uint8_t* same = same_character_codes();
    std::string wanted(text.size(), ' ');
    for (size_t i = 0; i < text.size(); ++i)
        wanted[i] = static_cast<char>(same[static_cast<uint8_t>(text[i])]);
    mode_geometry g = cells_of(m);
    if (wanted.size() > static_cast<size_t>(g.columns)) return false;
    std::string line(static_cast<size_t>(g.columns), ' ');
    // A graphics row without a dot reads as blanks: only blanks match there.
    bool blanks = wanted.find_first_not_of(static_cast<char>(same[static_cast<uint8_t>(' ')])) ==
                  std::string::npos;
    for (int row = 0; row < g.rows; ++row) {
        if (!row_codes(m, g, row, reinterpret_cast<uint8_t*>(line.data()))) {
            if (blanks) return true;
            continue;
        }
        for (char& c : line) c = static_cast<char>(same[static_cast<uint8_t>(c)]);
        if (line.find(wanted) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> screen_rows(const machine& m) {
    mode_geometry g = cells_of(m);
    std::vector<std::string> rows;
    rows.reserve(static_cast<size_t>(g.rows));
    for (int row = 1; row <= g.rows; ++row) rows.push_back(screen_row(m, row));
    return rows;
}

int cell_color(const machine& m, int row, int column) {
    mode_geometry g = cells_of(m);
    if (row < 1 || row > g.rows || column < 1 || column > g.columns) return -1;
    if (m.mode == video_mode::text) return m.text_cells[row - 1][column - 1][1] & 15;
    int color = -1;
    for (int r = 0; r < g.cell_height; ++r) {
        const uint8_t* pixels = pixel_row(m, (row - 1) * g.cell_height + r) + (column - 1) * 8;
        for (int x = 0; x < 8; ++x) {
            if (!pixels[x]) continue;
            if (color >= 0 && color != pixels[x]) return -2;
            color = pixels[x];
        }
    }
    return color;
}
