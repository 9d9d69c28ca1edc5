// Test pictures described field by field, as the stream holds them, and packed
// into the bytes of a GIF file: the header fields, the blocks ahead of the
// image, the image descriptor, then the LZW codes with their widths.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// One code of the image data and the number of bits it is written with.
// The background of a test picture unless it names one: what the frame buffer
// holds where nothing was drawn.
constexpr int marker = 0xEE;

struct lzw_code {
    int value;
    int width;
};

struct test_gif {
    std::string signature = "GIF89a"; // six bytes, never examined
    int screen_width = 320;
    int screen_height = 200;
    bool global_table = true;
    int table_bits = 0;  // bits 0 to 2 of the screen packed byte: 2^(table_bits + 1) colours
    int packed_rest = 0; // bits 3 to 6 of the screen packed byte
    int background = marker;
    int aspect = 0;
    std::string colors;              // the global table; empty: byte i of the table is i mod 256
    std::vector<std::string> blocks; // ahead of the image, each made with extension()
    int left = 0, top = 0, width = 1, height = 1; // stored as 16-bit words
    bool local_table = false;
    bool interlaced = false;
    int min_code_size = 2;
    std::vector<lzw_code> codes;
    int sub_block_size = 255;
    bool terminator = true; // the sub-block of length 0 after the data
    std::string tail = ";"; // what follows: the trailer, or anything
};

inline std::string word(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// An extension block: introducer, label, the sub-blocks, a length of 0.
inline std::string extension(int label, const std::vector<std::string>& sub_blocks) {
    std::string s = {'!', static_cast<char>(label)};
    for (const std::string& b : sub_blocks) s += static_cast<char>(b.size()) + b;
    return s + '\0';
}
constexpr int graphic_control_label = 0xF9;
constexpr int comment_label = 0xFE;
constexpr int application_label = 0xFF;
constexpr int plain_text_label = 0x01;

// Codes packed least significant bit first, each from the lowest free bit.
inline std::string pack_codes(const std::vector<lzw_code>& codes) {
    std::string bytes;
    uint32_t buffer = 0;
    int bits = 0;
    for (const lzw_code& c : codes) {
        if (c.value < 0 || c.value >= 1 << c.width)
            throw std::logic_error("code " + std::to_string(c.value) + " does not fit its width");
        buffer |= static_cast<uint32_t>(c.value & ((1 << c.width) - 1)) << bits;
        bits += c.width;
        for (; bits >= 8; bits -= 8, buffer >>= 8) bytes += static_cast<char>(buffer & 0xFF);
    }
    if (bits > 0) bytes += static_cast<char>(buffer & 0xFF);
    return bytes;
}

// The data as sub-blocks of at most size bytes.
inline std::string sub_blocks(const std::string& data, int size) {
    std::string s;
    for (size_t at = 0; at < data.size(); at += size) {
        std::string part = data.substr(at, size);
        s += static_cast<char>(part.size()) + part;
    }
    return s;
}

inline std::string pack(const test_gif& g) {
    std::string s = g.signature;
    s.resize(6, ' ');
    s += word(g.screen_width) + word(g.screen_height);
    s += static_cast<char>((g.global_table ? 0x80 : 0) | (g.packed_rest & 0x78) |
                           (g.table_bits & 7));
    s += static_cast<char>(g.background);
    s += static_cast<char>(g.aspect);
    if (g.global_table) {
        std::string table = g.colors;
        size_t size = 3u << (g.table_bits + 1);
        for (size_t i = table.size(); i < size; ++i) table += static_cast<char>(i & 0xFF);
        s += table.substr(0, size);
    }
    for (const std::string& b : g.blocks) s += b;
    s += ',' + word(g.left) + word(g.top) + word(g.width) + word(g.height);
    s += static_cast<char>((g.local_table ? 0x80 : 0) | (g.interlaced ? 0x40 : 0));
    if (g.local_table) s += std::string(6, '\x10'); // a local table of two entries
    s += static_cast<char>(g.min_code_size);
    s += sub_blocks(pack_codes(g.codes), g.sub_block_size);
    if (g.terminator) s += '\0';
    return s + g.tail;
}

// ---------------------------------------------------------------- code streams

// Codes with the widths the decoder reads them with: the width after a clear
// code is min_code_size + 1; each entry the decoder makes that takes the
// next free index past the largest code of the width adds one bit, up to 12
// (at code sizes 0 and 1 the width catches up a bit an entry). The code right
// after a clear code adds no entry; every other code adds one, until the
// table's 4096 are made.
inline std::vector<lzw_code> with_widths(int min_code_size, const std::vector<int>& values) {
    int clear = 1 << min_code_size;
    int next_free = clear + 2, width = min_code_size + 1;
    bool after_clear = true; // the data starts as right after a clear code
    std::vector<lzw_code> codes;
    for (int v : values) {
        codes.push_back({v, width});
        if (v == clear) {
            next_free = clear + 2, width = min_code_size + 1;
            after_clear = true;
            continue;
        }
        if (!after_clear && next_free < 4096) {
            ++next_free;
            if (next_free > (1 << width) - 1 && width < 12) ++width;
        }
        after_clear = false;
    }
    return codes;
}

// Pixels as pairs of a clear code and a root code: no table entry is ever made,
// so every code has the start width. Ends with the end code.
inline std::vector<lzw_code> pixel_codes(int min_code_size, const std::vector<int>& pixels) {
    int clear = 1 << min_code_size, width = min_code_size + 1;
    std::vector<lzw_code> codes;
    for (int p : pixels) {
        codes.push_back({clear, width});
        codes.push_back({p, width});
    }
    codes.push_back({clear + 1, width});
    return codes;
}
