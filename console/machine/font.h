// The code page 437 glyphs of the VGA: 8 x 8 for mode 13h, 8 x 16 for mode 12h
// and the text mode. Each byte is one row, bit 7 the leftmost dot.
#pragma once

#include <cstdint>

extern const uint8_t font_8x8[256][8];
extern const uint8_t font_8x16[256][16];
