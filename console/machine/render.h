// The machine's screen as an indexed picture at the mode's own resolution:
// 320 x 200, 640 x 480, or 720 x 400 for the text mode (9-dot cells). Shared by
// the window and the driver's screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"

struct screen_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // colour indices, row by row
    uint8_t palette[256][3] = {}; // 6-bit red, green, blue
};

void render_screen(const machine& m, screen_image& image);

// Reads the screen back as text rows (UTF-8): text cells in the text mode,
// and in the graphics modes each cell matched against the font in use
// ("?" for a cell that matches no glyph).
std::vector<std::string> screen_rows(const machine& m);
// Text row n (1-based) alone; "" outside the mode's rows.
std::string screen_row(const machine& m, int n);
// Whether some row of screen_rows contains text (code page 437 bytes; codes
// that show the same character are one), without making the rows.
bool screen_contains(const machine& m, const std::string& text);
// The colour index the dots of a cell are drawn in; -1 for a blank cell, -2
// for a cell with dots of more than one colour.
int cell_color(const machine& m, int row, int column);
