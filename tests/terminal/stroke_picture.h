// The pictures of one-dot strokes that the terminal's picture tests scale:
// white on black down every 7 dots and across every 9 rows, 10 black rows
// below, and a bar of 17 colours in the last 20 rows (more than a VT340's 16,
// so that the blends get registers of their own).
#pragma once

#include <cstdint>

// The colour index of dot x, y of a width x height picture: 0 black, 1 white,
// 2 to 18 the bar.
inline uint8_t stroke_dot(int x, int y, int width, int height) {
    if (y >= height - 20) return static_cast<uint8_t>(2 + x * 17 / width);
    if (y >= height - 30) return 0;
    return x % 7 == 3 || y % 9 == 4 ? 1 : 0;
}

// Colour index 2 + i of the bar (i 0 to 16) as 6-bit red, green and blue.
inline void stroke_bar_color(int i, uint8_t (&rgb)[3]) {
    rgb[0] = static_cast<uint8_t>(i * 3);
    rgb[1] = static_cast<uint8_t>(63 - i * 2);
    rgb[2] = static_cast<uint8_t>(i * 37 % 64);
}
