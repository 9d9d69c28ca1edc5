/*
 * Builds the colour table that a mode switch leaves in the machine's dac, as 6-bit red, green and
 * blue. The sixteen standard colours are laid out at compile time and go in for every mode. Mode
 * 13h adds a grey ramp and then blocks of hues, computed from small level tables.
 */
#include "palette.h"

#include <cstring>

// Each standard colour set at its number, so that the table follows pc.h.
struct standard_table {
    uint8_t rgb[standard_color_count][3];
};
// Being constexpr, the table is ready before any code runs at startup, so other files'
// initializers may read it through standard_colors.
static constexpr standard_table standard = [] {
    standard_table t{};
    auto set = [&t](uint8_t color, uint8_t red, uint8_t green, uint8_t blue) {
        t.rgb[color][0] = red;
        t.rgb[color][1] = green;
        t.rgb[color][2] = blue;
    };
    set(color_black, 0, 0, 0);
    set(color_blue, 0, 0, 42);
    set(color_green, 0, 42, 0);
    set(color_cyan, 0, 42, 42);
    set(color_red, 42, 0, 0);
    set(color_magenta, 42, 0, 42);
    set(color_brown, 42, 21, 0);
    set(color_light_grey, 42, 42, 42);
    set(color_dark_grey, 21, 21, 21);
    set(color_light_blue, 21, 21, 63);
    set(color_light_green, 21, 63, 21);
    set(color_light_cyan, 21, 63, 63);
    set(color_light_red, 63, 21, 21);
    set(color_light_magenta, 63, 21, 63);
    set(color_yellow, 63, 63, 21);
    set(color_white, 63, 63, 63);
    return t;
}();
// A reference to the whole array keeps its bounds, so sizeof standard_colors is 48 bytes and not a
// pointer's size.
const uint8_t (&standard_colors)[standard_color_count][3] = standard.rgb;

// Mode 13h, entries 16 to 31.
static const uint8_t grey_levels[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                        28, 32, 36, 40, 45, 50, 56, 63};

// Mode 13h, entries 32 to 247: nine blocks of 24 hues over five levels each.
static const uint8_t block_levels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

// The 24 hues of a block as level numbers of red, green and blue.
static const uint8_t hue_levels[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

void load_default_palette(machine& m, video_mode mode) {
    // Clearing first leaves black in whatever is not filled below: entries 16 to 255, or 248 to
    // 255 in mode 13h.
    std::memset(m.dac, 0, sizeof m.dac);
    std::memcpy(m.dac, standard_colors, sizeof standard_colors);
    if (mode != video_mode::mode_13h) return;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) m.dac[16 + i][c] = grey_levels[i];
    // Block 1, hue 1 is entry 32 + 24 + 1 = 57: levels 1, 0, 4 of that block give 39, 31, 63. The
    // last entry is 32 + 8 * 24 + 23 = 247.
    for (int block = 0; block < 9; ++block)
        for (int hue = 0; hue < 24; ++hue)
            for (int c = 0; c < 3; ++c)
                m.dac[32 + block * 24 + hue][c] = block_levels[block][hue_levels[hue][c]];
}
