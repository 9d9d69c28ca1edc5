// gif_reader: the picture file from its first byte up to the LZW minimum code
// size of the first image, read strictly in sequence from file number 1.
#pragma once

#include <cstdint>

#include "console.h"

constexpr int picture_file = 1;

struct picture_record {
    int16_t color_count;      // 2 to 256 global colours, also when there is no table
    bool has_global_table;    //
    uint8_t background_index; // 0 to 255, the colour of the whole screen before drawing
    text color_table;         // 3 x color_count bytes, red green blue, 8 bits each; or empty
    int16_t image_left;       // pixels, signed: a stored 32768 or more is negative
    int16_t image_top;
    int16_t image_width;
    int16_t image_height;
    int16_t right_edge;  // image_left + image_width, wrapping round
    int16_t bottom_edge; // image_top + image_height, wrapping round
    bool interlaced;
    uint8_t min_code_size; // 0 to 255, as stored
};
extern picture_record picture_header;

// The next byte of the picture file, 0 to 255; 0 past its end.
int read_file_byte();
// Fills picture_header, leaving the file at the first length byte of the image
// data. A picture the viewer cannot show ends the program with a text line.
void read_picture_header();
