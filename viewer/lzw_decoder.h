// lzw_decoder: the image data of the first image, decoded code by code into
// runs of pixels that the raster writer lays out row by row in the mode 13h
// frame buffer.
#pragma once

#include <cstdint>

constexpr int table_size = 4096;     // string table entries; codes are at most 12 bits
constexpr int longest_string = 4096; // pixels; a table of 4096 entries holds no longer one
constexpr int largest_code_width = 12;
constexpr int largest_min_code_size = largest_code_width - 1;

// String table, each array with a spare last slot that the decoder may write
// when the table is full. prefix holds each entry as the stream builds it,
// suffix its last pixel once its place is moved out of the decoded pixels
// (until then that pixel is there); place (where the string starts among the
// image's decoded pixels, negative once moved out of them) and length let the
// decoder copy a string from where it was decoded before. An entry the stream
// has not made since the last clear code, and the clear and end codes, have
// the length no_string.
struct string_table {
    int32_t place[table_size + 1];
    // length and prefix side by side: a new entry's are one store.
    struct length_prefix {
        uint16_t length;
        int16_t prefix;
    } entry[table_size + 1];
    uint8_t suffix[table_size + 1];
};
constexpr uint16_t no_string = 0xFFFF; // longer than any string
extern string_table& strings;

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
extern int32_t row_offset; // mode13_width x pixel_y
extern bool past_bottom;   // a row change left pixel_y below the screen's last row

// The start state from picture_header.
void prepare_decoder();
// Decodes until the end code, a code the table cannot have, or the rows have
// passed the bottom of the screen. Image data that runs out before the end
// code is the run-time error "Illegal function call".
void run_decoder();
