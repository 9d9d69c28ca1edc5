// The image data of a frame, byte for byte what giflib's encoder writes for
// the same pixels: the same codes, widths, clears and sub-blocks.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "gif_lzw.h"

static int append_bytes(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

// giflib's image data for one image of width x height in a table of 2^bits:
// what follows the screen, its table and the image descriptor, up to the trailer.
static std::string giflib_data(const std::vector<uint8_t>& pixels, int width, int height,
                               int bits) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append_bytes, &error);
    EXPECT_NE(gif, nullptr);
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, bits, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(EGifPutLine(gif, const_cast<GifByteType*>(&pixels[y * width]), width), GIF_OK);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    size_t start = 13 + 3 * (size_t{1} << bits) + 10;
    return out.substr(start, out.size() - 1 - start);
}

struct lzw_case {
    const char* name;
    int width, height, bits;
    int kind; // 0 noise, 1 runs and repeats, 2 one colour
};

TEST(lzw, the_data_is_what_giflib_writes_for_the_same_pixels) {
    // Noise fills the 4096-entry table many times over (a clear each time);
    // runs make long strings; one colour a single growing string.
    const lzw_case cases[] = {
        {"one pixel", 1, 1, 8, 0},
        {"noise, 2 colours", 300, 200, 1, 0},
        {"noise, 4 colours", 173, 91, 2, 0},
        {"noise, 16 colours", 640, 480, 4, 0},
        {"noise, 256 colours", 640, 480, 8, 0},
        {"runs, 16 colours", 640, 480, 4, 1},
        {"runs, 256 colours", 320, 200, 8, 1},
        {"one colour", 640, 480, 8, 2},
        {"one row of noise", 4097, 1, 8, 0},
    };
    std::mt19937 random(28);
    for (const lzw_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            int x = static_cast<int>(i % c.width), y = static_cast<int>(i / c.width);
            int v = c.kind == 0   ? static_cast<int>(random() % 256)
                    : c.kind == 1 ? x / 9 + y / 7
                                  : 5;
            pixels[i] = static_cast<uint8_t>(v % (1 << c.bits));
        }
        std::string ours;
        append_lzw_data(pixels.data(), pixels.size(), std::max(2, c.bits), ours);
        std::string theirs = giflib_data(pixels, c.width, c.height, c.bits);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
    }
}
