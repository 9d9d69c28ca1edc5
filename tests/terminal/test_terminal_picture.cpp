// The graphics modes as cells on a plain terminal: the glyphs the programs
// wrote stay characters in their colour, everything else is block symbols.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "font.h"
#include "palette.h"
#include "terminal_picture.h"

// A mode 13h screen with 'K' and 'ä' in yellow at row 2, a cell of two
// colours at row 3, and a filled cell.
static std::unique_ptr<machine> mode13_screen() {
    auto m = std::make_unique<machine>();
    m->mode = video_mode::mode_13h;
    load_default_palette(*m, video_mode::mode_13h);
    auto glyph = [&](int row, int column, uint8_t code, uint8_t color) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (font_8x8[code][y] & (0x80 >> x))
                    pixel_row(*m, row * 8 + y)[column * 8 + x] = color;
    };
    glyph(1, 0, 'K', 14);
    glyph(1, 1, 0x84, 14);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixel_row(*m, 16 + y)[x] = y < 4 ? 4 : 1;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixel_row(*m, 16 + y)[8 + x] = 2;
    return m;
}

TEST(terminal_picture, glyph_cells_are_characters_in_their_colour_the_rest_symbols) {
    auto m = mode13_screen();
    screen_image image;
    render_screen(*m, image);
    screen_layout layout = layout_of(video_mode::mode_13h, 40, 25);
    ASSERT_EQ(layout.cell_width, 1);
    terminal_grid grid;
    blank_grid(grid, 40, 25);
    compose_graphics_mode(image, m->mode, layout, std::vector<bool>(25, true), terminal_kind{},
                          grid);

    EXPECT_EQ(grid.at(1, 0).character, U'K');
    EXPECT_EQ(grid.at(1, 0).ink, 0xFFFF55u) << "colour 14 of the colour table";
    EXPECT_EQ(grid.at(1, 0).paper, 0u);
    EXPECT_EQ(grid.at(1, 1).character, U'ä') << "the next cell: words read whole";
    EXPECT_EQ(grid.at(0, 0).character, U' ');
    // Red over blue: no glyph in one colour, so a block symbol in both colours.
    const terminal_cell& two = grid.at(2, 0);
    EXPECT_NE(two.character, U'?');
    EXPECT_TRUE((two.ink == 0xAA0000u && two.paper == 0x0000AAu) ||
                (two.ink == 0x0000AAu && two.paper == 0xAA0000u))
        << std::hex << two.ink << " on " << two.paper;
    // A cell filled in one colour is the full block glyph.
    EXPECT_EQ(grid.at(2, 1).character, U'█');
    EXPECT_EQ(grid.at(2, 1).ink, 0x00AA00u);
}

TEST(terminal_picture, only_rows_whose_dots_changed_are_made_again) {
    auto m = mode13_screen();
    screen_image before, now;
    render_screen(*m, before);
    pixel_row(*m, 8 * 20)[100] = 9;
    render_screen(*m, now);
    screen_layout layout = layout_of(video_mode::mode_13h, 80, 25);
    std::vector<bool> rows = changed_text_rows(&before, now, layout, 8);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(rows[r], r == 20) << r;
    now.palette[3][0] = 1;
    rows = changed_text_rows(&before, now, layout, 8);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), true), 25) << "a colour changed: all";
}

TEST(terminal_picture, the_exact_picture_takes_the_largest_four_to_three_block) {
    // 29 rows free above the last; rows of 16 dots come in threes to make
    // whole sixels (48 dots): 27 rows, 432 dots; 73 columns of 8 is the
    // widest whose 4:3 height rounds to 27 rows.
    picture_place p = place_picture(100, 30, 8, 16);
    ASSERT_TRUE(p.fits);
    EXPECT_EQ(p.columns, 73);
    EXPECT_EQ(p.rows, 27) << "the last row stays free";
    EXPECT_EQ(p.left, 13);
    EXPECT_EQ(p.top, 1);
    EXPECT_EQ(sixel_row_step(16), 3);
    EXPECT_EQ(sixel_row_step(12), 1);
    EXPECT_EQ(sixel_row_step(20), 3);
    EXPECT_EQ(sixel_row_step(9), 2);
    picture_place wide = place_picture(200, 30, 10, 20);
    EXPECT_LE(wide.rows, 29);
    EXPECT_NEAR(wide.columns * 10.0 / (wide.rows * 20.0), 4.0 / 3.0, 0.05);
    EXPECT_FALSE(place_picture(5, 3, 8, 16).fits);
}

// ---------------------------------------------------------------- sixels

// The terminal's picture as the sixels sent paint it, dot by dot, as the
// worst of real terminals does: every dot of a 6-dot strip an image touches
// is painted, in the background where no bit is set (a terminal that ignores
// transparency). Dots are 0xRRGGBB; never_painted and background mark the rest.
constexpr uint32_t never_painted = 0xFF000000u, background = 0xFE000000u;
struct sixel_canvas {
    int width, height;
    std::vector<uint32_t> dots;
    int registers_used = 0; // the highest register number + 1
    sixel_canvas(int w, int h)
        : width(w), height(h), dots(static_cast<size_t>(w) * h, never_painted) {}
    void paint(int x, int y, uint32_t c) {
        ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << ", " << y;
        dots[static_cast<size_t>(y) * width + x] = c;
    }
};

static int number_at(const std::string& s, size_t* at) {
    int n = 0;
    while (*at < s.size() && s[*at] >= '0' && s[*at] <= '9') n = n * 10 + (s[(*at)++] - '0');
    return n;
}

// Decodes every cursor move and sixel image of out onto canvas, cells of
// cell_width x cell_height dots.
static void paint_sixels(const std::string& out, int cell_width, int cell_height,
                         sixel_canvas& canvas) {
    int origin_x = 0, origin_y = 0;
    for (size_t at = 0; at < out.size();) {
        if (out.compare(at, 2, "\x1b[") == 0) {
            size_t p = at + 2;
            int row = number_at(out, &p);
            ASSERT_EQ(out[p], ';');
            ++p;
            int column = number_at(out, &p);
            ASSERT_EQ(out[p], 'H');
            origin_x = (column - 1) * cell_width;
            origin_y = (row - 1) * cell_height;
            at = p + 1;
            continue;
        }
        ASSERT_EQ(out.compare(at, 2, "\x1bP"), 0) << "neither a move nor a sixel at " << at;
        size_t end = out.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        size_t p = out.find('q', at);
        ASSERT_LT(p, end);
        ++p;
        uint32_t colors[256] = {};
        int color = 0, x = 0, strip = 0, width = 0;
        std::vector<bool> set;
        auto end_strip = [&] {
            for (int i = 0; i < width * 6; ++i)
                if (!set[i])
                    canvas.paint(origin_x + i % width, origin_y + strip * 6 + i / width,
                                 background);
            std::fill(set.begin(), set.end(), false);
        };
        while (p < end) {
            char c = out[p];
            if (c == '"') {
                ++p;
                number_at(out, &p);
                ++p;
                number_at(out, &p);
                ++p;
                width = number_at(out, &p);
                ++p;
                number_at(out, &p);
                set.assign(static_cast<size_t>(width) * 6, false);
            } else if (c == '#') {
                ++p;
                color = number_at(out, &p);
                canvas.registers_used = std::max(canvas.registers_used, color + 1);
                if (out[p] == ';') {
                    ++p;
                    ASSERT_EQ(number_at(out, &p), 2) << "RGB colours";
                    int v[3];
                    for (int& k : v) {
                        ++p;
                        k = number_at(out, &p);
                        ASSERT_LE(k, 100);
                    }
                    colors[color] = static_cast<uint32_t>((v[0] * 255 + 50) / 100) << 16 |
                                    static_cast<uint32_t>((v[1] * 255 + 50) / 100) << 8 |
                                    static_cast<uint32_t>((v[2] * 255 + 50) / 100);
                }
            } else if (c == '$') {
                x = 0;
                ++p;
            } else if (c == '-') {
                end_strip();
                x = 0;
                ++strip;
                ++p;
            } else {
                int repeat = 1;
                if (c == '!') {
                    ++p;
                    repeat = number_at(out, &p);
                    c = out[p];
                }
                ASSERT_TRUE(c >= '?' && c <= '~') << "a byte that is no sixel: " << int(c);
                for (int k = 0; k < repeat; ++k, ++x)
                    for (int b = 0; b < 6; ++b)
                        if ((c - '?') >> b & 1) {
                            ASSERT_LT(x, width);
                            canvas.paint(origin_x + x, origin_y + strip * 6 + b, colors[color]);
                            set[static_cast<size_t>(b) * width + x] = true;
                        }
                ++p;
            }
        }
        end_strip();
        at = end + 2;
    }
}

static uint32_t rgb_of(const screen_image& image, int index) {
    const uint8_t* c = image.palette[index];
    return static_cast<uint32_t>(widen_component(c[0])) << 16 |
           static_cast<uint32_t>(widen_component(c[1])) << 8 | widen_component(c[2]);
}

static bool near_color(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)) > 2)
            return false;
    return true;
}

// What is wrong with the canvas against the image in the place: every dot
// of the place the colour of the screen's dot under it (or of one beside it,
// whichever way the scaling rounds), nothing painted outside; "" when right.
static std::string canvas_wrong(const sixel_canvas& canvas, const screen_image& image,
                                const picture_place& place) {
    int x0 = place.left * place.cell_width, y0 = place.top * place.cell_height;
    int w = place.columns * place.cell_width, h = place.rows * place.cell_height;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            uint32_t c = canvas.dots[static_cast<size_t>(y) * canvas.width + x];
            std::string at = " at " + std::to_string(x) + ", " + std::to_string(y);
            bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (!inside) {
                if (c != never_painted) return "painted outside the picture" + at;
                continue;
            }
            if (c == never_painted) return "a dot of the picture never painted" + at;
            if (c == background) return "a dot painted in the background" + at;
            int sx = (x - x0) * image.width / w, sy = (y - y0) * image.height / h;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    int px = std::clamp(sx + dx, 0, image.width - 1);
                    int py = std::clamp(sy + dy, 0, image.height - 1);
                    found = near_color(
                        c, rgb_of(image, image.pixels[static_cast<size_t>(py) * image.width + px]));
                }
            if (!found) return "a dot of another colour" + at;
        }
    return "";
}

// A screen of blocks of 8 x 8 dots in random colours of a random table of
// `colors` entries.
static screen_image random_screen(int width, int height, int colors, unsigned seed) {
    std::srand(seed);
    screen_image image;
    image.width = width;
    image.height = height;
    for (auto& entry : image.palette)
        for (uint8_t& component : entry) component = static_cast<uint8_t>(std::rand() % 64);
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (int by = 0; by < height; by += 8)
        for (int bx = 0; bx < width; bx += 8) {
            uint8_t c = static_cast<uint8_t>(std::rand() % colors);
            for (int y = by; y < by + 8 && y < height; ++y)
                for (int x = bx; x < bx + 8 && x < width; ++x)
                    image.pixels[static_cast<size_t>(y) * width + x] = c;
        }
    return image;
}

TEST(terminal_picture, sixels_paint_the_screen_exactly_and_updates_leave_no_band) {
    const struct {
        int columns, rows, cell_width, cell_height;
    } terminals[] = {{100, 30, 8, 16}, {80, 25, 10, 20}, {120, 40, 9, 18}, {80, 25, 7, 13}};
    for (auto& term : terminals) {
        SCOPED_TRACE(std::to_string(term.cell_width) + " x " + std::to_string(term.cell_height));
        picture_place place =
            place_picture(term.columns, term.rows, term.cell_width, term.cell_height);
        ASSERT_TRUE(place.fits);
        EXPECT_EQ(place.rows * place.cell_height % 6, 0);
        sixel_canvas canvas(term.columns * term.cell_width, term.rows * term.cell_height);
        screen_image image = random_screen(320, 200, 256, 1);
        std::string out;
        append_picture_rows(image, place, picture_protocol::sixel,
                            changed_picture_rows(nullptr, image, place), out);
        paint_sixels(out, term.cell_width, term.cell_height, canvas);
        EXPECT_EQ(canvas_wrong(canvas, image, place), "");

        // Updates of a few rows at a time, as the input row and the progress
        // bar change: only the changed rows are sent, and they leave no band.
        screen_image before = image;
        for (int line : {0, 37, 100, 150, 199}) {
            SCOPED_TRACE(line);
            for (int x = 40; x < 200; ++x) image.pixels[static_cast<size_t>(line) * 320 + x] = 7;
            std::vector<bool> rows = changed_picture_rows(&before, image, place);
            EXPECT_LT(std::count(rows.begin(), rows.end(), true), place.rows) << "not all of it";
            out.clear();
            append_picture_rows(image, place, picture_protocol::sixel, rows, out);
            paint_sixels(out, term.cell_width, term.cell_height, canvas);
            EXPECT_EQ(canvas_wrong(canvas, image, place), "");
            before = image;
        }
    }
}

TEST(terminal_picture, a_screen_of_sixteen_colours_needs_sixteen_sixel_registers) {
    // A VT340 (xterm -ti vt340) has 16 registers: the progress screen's
    // yellow must be one of them.
    screen_image image = random_screen(640, 480, 16, 2);
    picture_place place = place_picture(100, 30, 8, 16);
    std::string out;
    append_picture_rows(image, place, picture_protocol::sixel,
                        changed_picture_rows(nullptr, image, place), out);
    sixel_canvas canvas(800, 480);
    paint_sixels(out, 8, 16, canvas);
    EXPECT_LE(canvas.registers_used, 16);
    EXPECT_EQ(canvas_wrong(canvas, image, place), "");
}
