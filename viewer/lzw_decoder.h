// lzw_decoder: the image data of the first image, decoded code by code and
// stored pixel by pixel straight into the mode 13h frame buffer.
#pragma once

#include <cstdint>

constexpr int table_size = 4096; // string table entries; codes are at most 12 bits
constexpr int pixel_stack_size = 4096;
constexpr int largest_code_width = 12;
constexpr int largest_min_code_size = largest_code_width - 1;

// String table and output stack; never cleared, only overwritten. The stack
// holds the low 8 bits of each pixel, the ones that reach the screen, and one
// place more below its entries for the string's first pixel.
extern int16_t prefix_table[table_size];
extern int16_t suffix_table[table_size];
extern uint8_t pixel_stack[];
extern int16_t stack_depth;

// Decoder state.
extern int16_t clear_code;
extern int16_t end_code;
extern int16_t first_free_code;
extern int16_t next_free_code; // first_free_code to 4096
extern int16_t code_width;     // bits, start_width to 12
extern int16_t code_mask;      // 2^code_width - 1
extern int16_t previous_code;
extern int16_t first_pixel;

// Raster writer state.
extern int16_t pixel_x;
extern int16_t pixel_y;
extern int32_t row_offset; // 320 x pixel_y
extern bool past_bottom;   // a row change left pixel_y below row 199

// The start state from picture_header.
void prepare_decoder();
// Decodes until the end code, a code the table cannot have, or the rows have
// passed the bottom of the screen. Image data that runs out before the end
// code is the run-time error "Illegal function call".
void run_decoder();
