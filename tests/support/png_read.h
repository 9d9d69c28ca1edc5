// PNG files read back for the tests' own checks, through libpng: an indexed
// picture as its indices and palette, or any picture as 8-bit RGB.
#pragma once

#include <cstddef>
#include <vector>

struct palette_colour {
    unsigned char red, green, blue;
};

struct indexed_picture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // one index a pixel, row by row
    std::vector<palette_colour> palette;
};

struct rgb_picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // three bytes a pixel, row by row

    // The pixel as 0xRRGGBB.
    unsigned long at(int x, int y) const {
        const unsigned char* p =
            &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                 3];
        return static_cast<unsigned long>(p[0]) << 16 | static_cast<unsigned long>(p[1]) << 8 |
               p[2];
    }
};

// False when the file cannot be read or is not an indexed PNG; indices below
// 8 bits come one a byte.
bool read_indexed_png(const char* path, indexed_picture* picture);
// Any PNG: palettes expanded, grey widened, 16 bits cut to 8, alpha dropped.
bool read_rgb_png(const char* path, rgb_picture* picture);
