// A test's terminal that paints sixels: the bytes a program sent decoded dot
// by dot, for the tests that compare what a terminal would show with the
// machine's screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The terminal's picture as the sixels sent paint it, dot by dot, as the
// worst of real terminals does: every dot of a 6-dot strip an image touches
// is painted, in the background where no bit is set (a terminal that ignores
// transparency). Dots are 0xRRGGBB; never_painted and background mark the rest.
constexpr uint32_t never_painted = 0xFF000000u, background = 0xFE000000u;
struct sixel_canvas {
    int width, height;
    std::vector<uint32_t> dots;
    int registers_used = 0; // the highest register number + 1
    sixel_canvas(int w, int h)
        : width(w), height(h), dots(static_cast<size_t>(w) * h, never_painted) {}
    void paint(int x, int y, uint32_t c) {
        ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << ", " << y;
        dots[static_cast<size_t>(y) * width + x] = c;
    }
};

inline int number_at(const std::string& s, size_t* at) {
    int n = 0;
    while (*at < s.size() && s[*at] >= '0' && s[*at] <= '9') n = n * 10 + (s[(*at)++] - '0');
    return n;
}

// Decodes every sixel image of out onto canvas at the cursor move before
// it, cells of cell_width x cell_height dots; a clear of the screen clears it.
inline void paint_sixels(const std::string& out, int cell_width, int cell_height,
                         sixel_canvas& canvas) {
    int origin_x = 0, origin_y = 0;
    for (size_t at = 0; at < out.size();) {
        if (out.compare(at, 2, "\x1b[") == 0) {
            // A move sets where the next image goes; a clear of the screen
            // leaves nothing painted; other sequences paint no dots.
            size_t p = at + 2;
            int row = number_at(out, &p), column = 1;
            if (p < out.size() && out[p] == ';') {
                ++p;
                column = number_at(out, &p);
            }
            size_t end = out.find_first_not_of("0123456789;?", p);
            if (end == std::string::npos) break;
            if (out[end] == 'H') {
                origin_x = (column - 1) * cell_width;
                origin_y = (row - 1) * cell_height;
            } else if (out[end] == 'J' && row == 2) {
                std::fill(canvas.dots.begin(), canvas.dots.end(), never_painted);
            }
            at = end + 1;
            continue;
        }
        if (out.compare(at, 2, "\x1bP") != 0) {
            ++at; // text, and the rest of what a terminal shows besides
            continue;
        }
        size_t end = out.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        size_t p = out.find('q', at);
        ASSERT_LT(p, end);
        ++p;
        uint32_t colors[256] = {};
        int color = 0, x = 0, strip = 0, width = 0;
        std::vector<bool> set;
        auto end_strip = [&] {
            for (int i = 0; i < width * 6; ++i)
                if (!set[i])
                    canvas.paint(origin_x + i % width, origin_y + strip * 6 + i / width,
                                 background);
            std::fill(set.begin(), set.end(), false);
        };
        while (p < end) {
            char c = out[p];
            if (c == '"') {
                ++p;
                number_at(out, &p);
                ++p;
                number_at(out, &p);
                ++p;
                width = number_at(out, &p);
                ++p;
                number_at(out, &p);
                set.assign(static_cast<size_t>(width) * 6, false);
            } else if (c == '#') {
                ++p;
                color = number_at(out, &p);
                canvas.registers_used = std::max(canvas.registers_used, color + 1);
                if (out[p] == ';') {
                    ++p;
                    ASSERT_EQ(number_at(out, &p), 2) << "RGB colours";
                    int v[3];
                    for (int& k : v) {
                        ++p;
                        k = number_at(out, &p);
                        ASSERT_LE(k, 100);
                    }
                    colors[color] = static_cast<uint32_t>((v[0] * 255 + 50) / 100) << 16 |
                                    static_cast<uint32_t>((v[1] * 255 + 50) / 100) << 8 |
                                    static_cast<uint32_t>((v[2] * 255 + 50) / 100);
                }
            } else if (c == '$') {
                x = 0;
                ++p;
            } else if (c == '-') {
                end_strip();
                x = 0;
                ++strip;
                ++p;
            } else {
                int repeat = 1;
                if (c == '!') {
                    ++p;
                    repeat = number_at(out, &p);
                    c = out[p];
                }
                ASSERT_TRUE(c >= '?' && c <= '~') << "a byte that is no sixel: " << int(c);
                for (int k = 0; k < repeat; ++k, ++x)
                    for (int b = 0; b < 6; ++b)
                        if ((c - '?') >> b & 1) {
                            ASSERT_LT(x, width);
                            canvas.paint(origin_x + x, origin_y + strip * 6 + b, colors[color]);
                            set[static_cast<size_t>(b) * width + x] = true;
                        }
                ++p;
            }
        }
        end_strip();
        at = end + 2;
    }
}
