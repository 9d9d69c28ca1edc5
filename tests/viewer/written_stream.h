// Picture files written from a description: any bytes, read as choices of
// the header's fields (every code size from 0 to 13, geometry larger than
// the screen and at offsets, interlaced or plain, sub-block lengths, a cut
// at any byte) and of codes (roots, table codes, the next free code and the
// newest entry, clear and end codes, codes past the table, long runs that
// fill it without a clear code), each code with the width the format rules
// read it with. For the differential fuzz target and its fixed-seed test.
#pragma once

#include <string>
#include <string_view>

#include "gif_fixture.h"

// The bytes of a description, 0 once they run out.
struct description {
    std::string_view bytes;
    size_t at = 0;
    int next() { return at < bytes.size() ? static_cast<uint8_t>(bytes[at++]) : 0; }
    bool more() const { return at < bytes.size(); }
    template <size_t n>
    int pick(const int (&choices)[n]) {
        return choices[static_cast<size_t>(next()) % n];
    }
};

// Codes chosen by the description, each with the width the rules read it
// with; the table is tracked as the rules build it, as long as the stream
// is one they decode.
inline std::string written_stream(description& d) {
    test_gif g;
    int size = d.next() % 14;
    int flags = d.next();
    g.interlaced = flags & 1;
    g.global_table = (flags & 6) != 0;
    g.table_bits = d.next() % 8;
    g.background = d.next();
    g.left = d.pick({0, 0, 0, 0, 3, 100, 310, 319, 320, 65530, 32760, 65000});
    g.top = d.pick({0, 0, 0, 0, 5, 100, 192, 199, 200, 32767, 65500});
    g.width = d.pick({1, 2, 3, 4, 5, 6, 7, 8, 16, 64, 320, 320, 321, 400, 1100, 0, 65535});
    g.height = d.pick({1, 2, 3, 8, 9, 64, 199, 200, 200, 201, 202, 260, 0, 32767});
    g.sub_block_size = 1 + d.next() % 255;
    g.terminator = (flags & 8) == 0;
    bool cut = (flags & 16) != 0;
    int cut_at = d.next() << 8 | d.next();

    int code_size = size > 11 ? 2 : size;
    int clear = 1 << code_size, first_free = clear + 2;
    int next_free = first_free, width = code_size + 1;
    bool after_clear = true;
    auto emit = [&](int code) {
        code &= (1 << width) - 1;
        g.codes.push_back({code, width});
        if (code == clear) {
            next_free = first_free, width = code_size + 1, after_clear = true;
            return;
        }
        if (!after_clear && next_free < 4096) {
            ++next_free;
            if (next_free > (1 << width) - 1 && width < 12) ++width;
        }
        after_clear = false;
    };
    auto table_code = [&](int v) {
        return next_free > first_free ? first_free + v % (next_free - first_free) : v % clear;
    };
    int count = 0;
    while (d.more() && g.codes.size() < 40000) {
        int v = d.next();
        ++count;
        if (v < 112)
            emit((v * 37 + count) % clear);
        else if (v < 160)
            emit(table_code(v * 131 + count));
        else if (v < 184)
            emit(next_free);
        else if (v < 200)
            emit(next_free - 1);
        else if (v < 208)
            emit(clear);
        else if (v < 212)
            emit(clear + 1);
        else if (v < 224)
            emit(next_free + 1 + v % 3);
        else if (v < 240) {
            // A long run: roots and table codes that fill the table.
            int n = 8 * (1 + d.next());
            for (int i = 0; i < n; ++i)
                emit(i % 4 == 3 ? table_code(i * 7 + v) : (i * 5 + v + count) % clear);
        } else {
            emit(v * 977 + count * 31);
        }
    }
    g.min_code_size = size;
    std::string bytes = pack(g);
    if (cut) bytes.resize(static_cast<size_t>(cut_at) % (bytes.size() + 1));
    return bytes;
}
