// The screen's dots to a picture's pixels (the window's, the terminal's
// sixel and kitty pictures), as plain arithmetic: each axis enlarged
// by its whole factor, and where that does not reach the picture's size,
// smoothed the rest of the way (each pixel the average of the enlarged dots
// it covers, so only the pixels over a seam between two dots blend, and a
// stroke keeps its weight). Whole factors that fit exactly give
// nothing but copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// For each pixel along one axis of the picture: the source dots it is made
// of and the share of the second, 0 to 256.
struct axis_map {
    std::vector<int> first, second;
    std::vector<uint16_t> share;
    bool copies_only = true; // every share is 0
};

axis_map map_axis(int source_size, int target_size, int factor);

struct picture_scaler {
    axis_map x, y;
    int source_width = 0;
    int source_height = 0;
    // Two source rows already turned into picture width, by row number (-1: none).
    std::vector<uint32_t> rows[2];
    int row_of[2] = {-1, -1};
};

// Prepares s for a source of source_width x source_height dots drawn as
// target_width x target_height pixels with the given whole factors.
void set_scaler(picture_scaler& s, int source_width, int source_height, int target_width,
                int target_height, int factor_x, int factor_y);
// The picture rows *top to *bottom that use any of source rows first to last.
void rows_using(const picture_scaler& s, int first, int last, int* top, int* bottom);
// Writes picture rows top to top + count - 1 as 0x00RRGGBB pixels, row y at
// out + (y - top) * pitch; pixels are the source's colour indices, colors the
// colour of each index.
void scale_rows(picture_scaler& s, const uint8_t* pixels, const uint32_t* colors, int top,
                int count, uint32_t* out, size_t pitch);
// The rows' cache is out of date (new colours or dots).
void forget_rows(picture_scaler& s);
