// The graphics modes as cells on a plain terminal: the glyphs the programs
// wrote stay characters in their colour, everything else is block symbols;
// and as sixels and kitty images, decoded here as a terminal would.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <zlib.h>

#include "font.h"
#include "palette.h"
#include "picture_layout.h"
#include "reference_scaler.h"
#include "sixel_canvas.h"
#include "stroke_picture.h"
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

TEST(terminal_picture, a_one_byte_set_gets_its_own_blocks_or_coloured_blanks) {
    auto m = mode13_screen();
    screen_image image;
    render_screen(*m, image);
    screen_layout layout = layout_of(video_mode::mode_13h, 40, 25);
    const struct {
        const char* codeset;
        char32_t filled; // the filled green cell
    } sets[] = {{"ISO-8859-1", U' '}, {"CP437", U'█'}};
    for (auto& set : sets) {
        SCOPED_TRACE(set.codeset);
        terminal_kind kind;
        std::string reason;
        ASSERT_TRUE(terminal_kind_of(nullptr, "xterm", set.codeset, &kind, &reason)) << reason;
        use_characters(kind);
        terminal_grid grid;
        blank_grid(grid, 40, 25);
        compose_graphics_mode(image, m->mode, layout, std::vector<bool>(25, true), kind, grid);
        use_characters(terminal_kind{});
        EXPECT_EQ(grid.at(1, 1).character, U'ä') << "text stays text";
        const terminal_cell& filled = grid.at(2, 1);
        EXPECT_EQ(filled.character, set.filled);
        // In the 16 colours (as the terminal shows them) of the cell.
        EXPECT_EQ(nearest_16(set.filled == U' ' ? filled.paper : filled.ink), 2) << "green";
        // Red over blue: a blank in one of them or their mix, or the set's own half block.
        const terminal_cell& two = grid.at(2, 0);
        if (set.filled == U' ') {
            EXPECT_EQ(two.character, U' ');
            int paper = nearest_16(two.paper);
            EXPECT_TRUE(paper == 1 || paper == 4 || paper == 5) << paper;
        } else {
            EXPECT_TRUE(two.character == U'▀' || two.character == U'▄');
        }
    }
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

static uint32_t rgb_of(const screen_image& image, int index) {
    const uint8_t* c = image.palette[index];
    return static_cast<uint32_t>(widen_component(c[0])) << 16 |
           static_cast<uint32_t>(widen_component(c[1])) << 8 | widen_component(c[2]);
}

// What is wrong with the canvas against the image in the place: the
// picture where the sharp rule puts it, each dot as the test's own scaler
// makes it (every dot of one screen dot's colour exactly, but for
// colours_shared colours; blends within blend_tolerance, or unchecked where
// it is negative), black around it, nothing painted outside; "" when right.
static std::string canvas_wrong(const sixel_canvas& canvas, const screen_image& image,
                                const picture_place& place, double blend_tolerance = 4,
                                int colours_shared = 0) {
    int x0 = place.left * place.cell_width, y0 = place.top * place.cell_height;
    int w = place.columns * place.cell_width, h = place.rows * place.cell_height;
    picture_layout layout = layout_picture(w, h, image.width, image.height, false);
    std::vector<uint32_t> source(image.pixels.size());
    for (size_t i = 0; i < source.size(); ++i) source[i] = rgb_of(image, image.pixels[i]);
    std::vector<uint32_t> shared; // own colours that took another's register
    std::vector<reference_dot> want =
        reference_picture(source, image.width, image.height, layout.width, layout.height,
                          layout.scale_x, layout.scale_y);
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
            int px = x - x0 - layout.x, py = y - y0 - layout.y;
            if (px < 0 || py < 0 || px >= layout.width || py >= layout.height) {
                if (c != 0) return "a dot around the picture not black" + at;
                continue;
            }
            const reference_dot& r = want[static_cast<size_t>(py) * layout.width + px];
            if (r.pure && !near_reference(c, r, 2)) {
                uint32_t colour = static_cast<uint32_t>(r.red) << 16 |
                                  static_cast<uint32_t>(r.green) << 8 |
                                  static_cast<uint32_t>(r.blue);
                if (std::find(shared.begin(), shared.end(), colour) != shared.end()) continue;
                if (static_cast<int>(shared.size()) < colours_shared) {
                    shared.push_back(colour);
                    continue;
                }
            }
            // A sixel register's percent is within 1.3 of a component.
            if (r.pure ? !near_reference(c, r, 2)
                       : blend_tolerance >= 0 && !near_reference(c, r, blend_tolerance)) {
                char got[64];
                std::snprintf(got, sizeof got, ": %06X, not %.0f %.0f %.0f", c, r.red, r.green,
                              r.blue);
                return std::string(r.pure ? "a dot of another colour" : "a blend too far off") +
                       at + got;
            }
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

// What is sent for the whole of image, with nothing of it shown before.
static std::string whole_picture(const screen_image& image, const picture_place& place,
                                 picture_protocol protocol) {
    std::string out;
    append_picture_rows(image, place, protocol, changed_picture_rows(nullptr, image, place), out);
    return out;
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
        std::string out = whole_picture(image, place, picture_protocol::sixel);
        paint_sixels(out, term.cell_width, term.cell_height, canvas);
        // 256 colours' blends take more registers than there are: the
        // blends are the nearest registers', the screen's own colours exact
        // (but one, where the black around the picture takes a register).
        EXPECT_LE(canvas.registers_used, 256);
        EXPECT_EQ(canvas_wrong(canvas, image, place, -1, 1), "");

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
            EXPECT_EQ(canvas_wrong(canvas, image, place, -1), "");
            before = image;
        }
    }
}

TEST(terminal_picture, a_screen_of_sixteen_colours_needs_sixteen_sixel_registers) {
    // A VT340 (xterm -ti vt340) has 16 registers: the progress screen's
    // yellow must be one of them, at whole factors (12h at 1x in 100 x 32
    // cells of 8 x 16) and smoothed (13h in 100 x 30), blends and all.
    const struct { int width, height, rows; } cases[] = {{640, 480, 32}, {320, 200, 30}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.width);
        screen_image image = random_screen(c.width, c.height, 16, 2);
        // Black, as every screen of the programs has: the black around the
        // picture needs no register of its own.
        std::memset(image.palette[0], 0, 3);
        picture_place place = place_picture(100, c.rows, 8, 16);
        std::string out = whole_picture(image, place, picture_protocol::sixel);
        sixel_canvas canvas(800, c.rows * 16);
        paint_sixels(out, 8, 16, canvas);
        EXPECT_LE(canvas.registers_used, 16);
        EXPECT_EQ(canvas_wrong(canvas, image, place, -1), "");
    }
}

// ---------------------------------------------------------------- kitty

static std::vector<uint8_t> from_base64(const std::string& s) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : s) {
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        if (v < 0) continue; // padding
        bits = bits << 6 | static_cast<uint32_t>(v);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

// The one kitty image in out: its keys, then chunks of at most 4096 bytes,
// the last m=0; its dots as 0xRRGGBB.
struct kitty_picture {
    int width = 0, height = 0, columns = 0, rows = 0;
    std::vector<uint32_t> dots;
};
static kitty_picture kitty_of(const std::string& out) {
    kitty_picture k;
    size_t at = out.find("\x1b_G");
    EXPECT_NE(at, std::string::npos);
    std::string data;
    bool first = true, last = false;
    while (at != std::string::npos && !last) {
        size_t semicolon = out.find(';', at), end = out.find("\x1b\\", at);
        EXPECT_LT(semicolon, end);
        std::string keys = out.substr(at + 3, semicolon - at - 3);
        if (first) {
            EXPECT_EQ(std::sscanf(keys.c_str(), "a=T,f=24,o=z,s=%d,v=%d,c=%d,r=%d", &k.width,
                                  &k.height, &k.columns, &k.rows),
                      4)
                << keys;
            first = false;
        }
        EXPECT_LE(end - semicolon - 1, 4096u);
        data += out.substr(semicolon + 1, end - semicolon - 1);
        last = keys.find("m=0") != std::string::npos;
        at = out.find("\x1b_G", end);
    }
    EXPECT_TRUE(last) << "no last chunk";
    std::vector<uint8_t> packed = from_base64(data);
    std::vector<uint8_t> rgb(static_cast<size_t>(k.width) * k.height * 3);
    uLongf size = static_cast<uLongf>(rgb.size());
    EXPECT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(size, rgb.size());
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        k.dots.push_back(static_cast<uint32_t>(rgb[i]) << 16 |
                         static_cast<uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2]);
    return k;
}

TEST(terminal_picture, kitty_images_carry_the_screen_exactly) {
    screen_image image = random_screen(320, 200, 256, 3);
    picture_place place = place_picture(100, 30, 8, 16);
    kitty_picture k = kitty_of(whole_picture(image, place, picture_protocol::kitty));
    EXPECT_EQ(k.columns, place.columns);
    EXPECT_EQ(k.rows, place.rows);
    ASSERT_EQ(k.width, place.columns * 8);
    ASSERT_EQ(k.height, place.rows * 16);
    ASSERT_EQ(k.dots.size(), static_cast<size_t>(k.width) * k.height);
    sixel_canvas canvas(800, 480); // the same check as for sixels, blends and all
    for (int y = 0; y < k.height; ++y)
        for (int x = 0; x < k.width; ++x)
            canvas.paint(place.left * 8 + x, place.top * 16 + y,
                         k.dots[static_cast<size_t>(y) * k.width + x]);
    EXPECT_EQ(canvas_wrong(canvas, image, place), "");
}

// ---------------------------------------------------------------- the sharp rule

// A screen of one-dot strokes (stroke_picture.h).
static screen_image stroke_screen(int width, int height) {
    screen_image image;
    image.width = width;
    image.height = height;
    std::memset(image.palette, 0, sizeof image.palette);
    image.palette[1][0] = image.palette[1][1] = image.palette[1][2] = 63;
    for (int i = 0; i < 17; ++i) stroke_bar_color(i, image.palette[2 + i]);
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<size_t>(y) * width + x] = stroke_dot(x, y, width, height);
    return image;
}

// The white of the canvas's dots x0 to x1 on row y, in whole dots.
static double ink_between(const sixel_canvas& canvas, int y, int x0, int x1) {
    double ink = 0;
    for (int x = x0; x <= x1; ++x)
        ink += (canvas.dots[static_cast<size_t>(y) * canvas.width + x] >> 8 & 255) / 255.0;
    return ink;
}

TEST(terminal_picture, pictures_keep_whole_factors_where_they_fit_and_strokes_where_none_does) {
    const struct {
        int columns, rows, cell_width, cell_height, width, height;
        bool exact;
    } cases[] = {
        {100, 30, 8, 16, 320, 200, false}, // 584 x 432: 13h at 1 x 2, then smoothed
        {200, 76, 8, 16, 320, 200, true},  // 1600 x 1200: 13h at 5 x 6
        {100, 32, 8, 16, 640, 480, true},  // 12h at 1x
        {160, 61, 8, 16, 640, 480, true},  // 12h at 2x
        {120, 40, 9, 18, 640, 480, false}, // 936 x 702: 12h smoothed from 1x
    };
    for (auto& c : cases)
        for (picture_protocol protocol : {picture_protocol::sixel, picture_protocol::kitty}) {
            SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) +
                         (protocol == picture_protocol::sixel ? " sixel" : " kitty"));
            screen_image image = stroke_screen(c.width, c.height);
            picture_place place = place_picture(c.columns, c.rows, c.cell_width, c.cell_height);
            ASSERT_TRUE(place.fits);
            int w = place.columns * c.cell_width, h = place.rows * c.cell_height;
            picture_layout layout = layout_picture(w, h, c.width, c.height, false);
            EXPECT_EQ(layout.exact, c.exact);
            std::string out = whole_picture(image, place, protocol);
            sixel_canvas canvas(c.columns * c.cell_width, c.rows * c.cell_height);
            if (protocol == picture_protocol::sixel) {
                paint_sixels(out, c.cell_width, c.cell_height, canvas);
            } else {
                kitty_picture k = kitty_of(out);
                ASSERT_EQ(k.width, w);
                for (int y = 0; y < k.height; ++y)
                    for (int x = 0; x < k.width; ++x)
                        canvas.paint(place.left * c.cell_width + x, place.top * c.cell_height + y,
                                     k.dots[static_cast<size_t>(y) * k.width + x]);
            }
            // Whole factors: every dot of a block the screen dot's own colour.
            EXPECT_EQ(canvas_wrong(canvas, image, place), "");
            // Each stroke down as wide as the factor across wherever it falls,
            // 1.825 dots at 584 / 320, where nearest dots make it 1 or 2.
            double across = static_cast<double>(layout.width) / c.width;
            int x0 = place.left * c.cell_width + layout.x;
            int y = place.top * c.cell_height + layout.y + (9 * layout.height) / c.height;
            for (int stroke = 3; stroke + 4 < c.width; stroke += 7) {
                int from = x0 + static_cast<int>(std::ceil((stroke - 3) * across));
                int to = x0 + static_cast<int>(std::floor((stroke + 4) * across)) - 1;
                EXPECT_NEAR(ink_between(canvas, y, from, to), across, 0.03) << "stroke " << stroke;
            }
        }
}
