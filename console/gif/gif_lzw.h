// A GIF frame's image data: the pixels as LZW codes of growing width, packed
// least significant bit first into sub-blocks of at most 255 bytes. The codes
// are the ones giflib's encoder writes for the same pixels: a clear code
// first, and again whenever the table is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Codes are at most 12 bits wide, so the table has 4096 entries; the encoder
// clears it before it would hand out the last one, as giflib does.
constexpr int lzw_widest_code = 12;
constexpr uint32_t lzw_table_size = 1u << lzw_widest_code;

// Appends the LZW minimum code size byte (2 to 8), the sub-blocks and the
// terminator. Every pixel must be below 2^min_code_size.
void append_lzw_data(const uint8_t* pixels, size_t count, int min_code_size, std::string& out);
