// The window's opening size, the picture's place in it, the pictures folder
// that user-dirs.dirs names, the remembered size and the note on the picture.
#include <gtest/gtest.h>
#include <vector>

#include "picture_layout.h"
#include "window_note.h"
#include "window_settings.h"
#include "window_shots.h"

TEST(window_size, largest_whole_multiple_within_ninety_percent) {
    struct {
        int usable_width, usable_height, width, height;
    } cases[] = {
        {3840, 2160, 2560, 1920},                          // 3456 holds 5, 1944 holds 4
        {1920, 1080, 1280, 960},                           // 1728 holds 2, 972 holds 2
        {1280, 1024, 640, 480},                            // 1152 holds 1
        {1366, 768, 640, 480},    {2560, 1440, 1280, 960}, // 2304 holds 3, 1296 holds 2
        {7680, 4320, 5120, 3840},                          // 8
        {800, 600, 640, 480},                              // 1x even above 90 %
        {600, 400, 600, 400},                              // never larger than the desktop
    };
    for (const auto& c : cases) {
        window_size size = initial_window_size(c.usable_width, c.usable_height);
        EXPECT_EQ(size.width, c.width) << c.usable_width << " x " << c.usable_height;
        EXPECT_EQ(size.height, c.height) << c.usable_width << " x " << c.usable_height;
    }
}

TEST(picture_layout, whole_factors_where_the_window_allows) {
    struct {
        int drawable_width, drawable_height, source_width, source_height;
        bool smooth;
        picture_layout expected;
    } cases[] = {
        // 640 x 480 at whole multiples: exact, filling the window.
        {640, 480, 640, 480, false, {0, 0, 640, 480, 1, 1, true}},
        {1280, 960, 640, 480, false, {0, 0, 1280, 960, 2, 2, true}},
        // 320 x 200 is 5:6 whole factors for 4:3: exact at 1600 x 1200.
        {1600, 1200, 320, 200, false, {0, 0, 1600, 1200, 5, 6, true}},
        // Otherwise the largest 4:3 picture from the largest whole factors.
        {640, 480, 320, 200, false, {0, 0, 640, 480, 2, 2, false}},
        {640, 480, 720, 400, false, {0, 0, 640, 480, 1, 1, false}},
        {1000, 600, 320, 200, false, {100, 0, 800, 600, 2, 3, false}},
        // A little short of the 4:3 fit at whole factors: the even picture, centred.
        {1300, 980, 640, 480, false, {10, 10, 1280, 960, 2, 2, true}},
        // Smooth: factors 1, the largest 4:3 picture.
        {1280, 960, 320, 200, true, {0, 0, 1280, 960, 1, 1, false}},
        {640, 480, 640, 480, true, {0, 0, 640, 480, 1, 1, true}},
        // Letterboxed in a tall window.
        {500, 700, 640, 480, false, {0, 162, 500, 375, 1, 1, false}},
    };
    for (const auto& c : cases) {
        picture_layout r = layout_picture(c.drawable_width, c.drawable_height, c.source_width,
                                          c.source_height, c.smooth);
        std::string what =
            std::to_string(c.source_width) + " x " + std::to_string(c.source_height) + " in " +
            std::to_string(c.drawable_width) + " x " + std::to_string(c.drawable_height);
        EXPECT_EQ(r.x, c.expected.x) << what;
        EXPECT_EQ(r.y, c.expected.y) << what;
        EXPECT_EQ(r.width, c.expected.width) << what;
        EXPECT_EQ(r.height, c.expected.height) << what;
        EXPECT_EQ(r.scale_x, c.expected.scale_x) << what;
        EXPECT_EQ(r.scale_y, c.expected.scale_y) << what;
        EXPECT_EQ(r.exact, c.expected.exact) << what;
    }
}

TEST(pictures_folder, from_user_dirs) {
    const std::string home = "/home/maija";
    struct {
        const char* text;
        const char* folder;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Kuvat\"\n", "/home/maija/Kuvat"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Työpöytä\"\n  XDG_PICTURES_DIR=\"/srv/kuvat/\"\n",
         "/srv/kuvat"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/maija/b"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""}, // the home folder: none
        {"XDG_PICTURES_DIR=\"$HOMEX/a\"\n", ""},
        {"XDG_PICTURES_DIR=\"relative\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/open\n", ""},
        {"#XDG_PICTURES_DIR=\"$HOME/Kuvat\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictures_dir_from_user_dirs(c.text, home), c.folder) << c.text;
}

TEST(window_memory, from_text) {
    struct {
        const char* text;
        bool known;
        int width, height;
        bool fullscreen;
    } cases[] = {
        {"width=800\nheight=600\nfullscreen=0\n", true, 800, 600, false},
        {"fullscreen=1\nheight=1024\nwidth=1280\nunknown=3\n", true, 1280, 1024, true},
        {"width=800\n", false, 0, 0, false},
        {"width=99999\nheight=600\n", false, 0, 0, false}, // no window is that wide
        {"width=16385\nheight=600\n", false, 0, 0, false},
        {"width=16384\nheight=1\n", true, 16384, 1, false},
        {"width=0\nheight=600\n", false, 0, 0, false},
        {"width=-800\nheight=600\n", false, 0, 0, false},
        {"width=8O0\nheight=600\n", false, 0, 0, false},
        {"width=800 \nheight=600\nfullscreen=yes\n", false, 0, 0, false},
        {"", false, 0, 0, false},
    };
    for (const auto& c : cases) {
        window_memory m = parse_window_memory(c.text);
        EXPECT_EQ(m.known, c.known) << c.text;
        EXPECT_EQ(m.width, c.width) << c.text;
        EXPECT_EQ(m.height, c.height) << c.text;
        EXPECT_EQ(m.fullscreen, c.fullscreen) << c.text;
    }
    window_memory m{true, 1024, 768, true};
    EXPECT_EQ(format_window_memory(m), "width=1024\nheight=768\nfullscreen=1\n");
}

TEST(picture_note, placed_and_cut) {
    // 640 x 480: letters of one dot, 4 dots of margin; at the bottom left.
    picture_note n = place_note("saved to ~/Kuvat/Kolikkari", 640, 480);
    EXPECT_EQ(n.glyphs, "saved to ~/Kuvat/Kolikkari");
    EXPECT_EQ(n.scale, 1);
    EXPECT_EQ(n.x, 4);
    EXPECT_EQ(n.width, 26 * 8 + 8);
    EXPECT_EQ(n.height, 24);
    EXPECT_EQ(n.y, 480 - 24 - 4);
    // Twice the size, and a path too long for 320 pixels: its end is kept.
    n = place_note("saved to /a/very/long/folder/name/that/goes/on/Kolikkari", 320, 960);
    EXPECT_EQ(n.scale, 2);
    EXPECT_EQ(n.glyphs.size(), static_cast<size_t>((320 - 16 * 2) / 16));
    EXPECT_EQ(n.glyphs.substr(0, 3), "...");
    EXPECT_EQ(n.glyphs.substr(n.glyphs.size() - 9), "Kolikkari");
    // What code page 437 has is kept (a with dots is 84h), the rest shown as ?.
    EXPECT_EQ(place_note("Kuvat/\xC3\xA4\xE2\x82\xAC", 640, 480).glyphs, "Kuvat/\x84?");
}

TEST(picture_note, drawn_only_in_its_box) {
    picture_note n = place_note("I", 64, 480);
    const size_t width = 64;
    std::vector<uint32_t> rows(width * 480, 0x123456);
    draw_note_rows(n, 0, 480, rows.data(), width);
    int inked = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t p = rows[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
            bool inside = x >= n.x && x < n.x + n.width && y >= n.y && y < n.y + n.height;
            if (inside) {
                EXPECT_TRUE(p == 0x000000 || p == 0xFFFF55) << x << "," << y;
            } else {
                EXPECT_EQ(p, 0x123456u) << x << "," << y;
            }
            inked += p == 0xFFFF55;
        }
    // The VGA's I: 2 dots wide on 10 of its 16 lines, and the serifs.
    EXPECT_GT(inked, 20);
    EXPECT_LT(inked, 60);
    // Drawn in two bands, the rows come out the same.
    std::vector<uint32_t> banded(width * 480, 0x123456);
    draw_note_rows(n, 0, 460, banded.data(), width);
    draw_note_rows(n, 460, 20, banded.data() + width * 460, width);
    EXPECT_EQ(banded, rows);
}
