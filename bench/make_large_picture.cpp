// make_large_picture OUTPUT.gif
// A 1000 x 1000 picture that compresses like a photograph: soft shapes of 256
// grey levels with a little grain, so that strings are short and the table
// fills and clears many times. Made at build time, never kept in the tree.
#include <cmath>
#include <cstdio>
#include <gif_lib.h>
#include <random>
#include <vector>

constexpr int side = 1000;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_large_picture OUTPUT.gif\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(argv[1], false, &error);
    if (!gif) {
        std::fprintf(stderr, "make_large_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        auto v = static_cast<GifByteType>(i);
        map->Colors[i] = {v, v, v};
    }
    bool written = EGifPutScreenDesc(gif, side, side, 8, 0, map) == GIF_OK &&
                   EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr) == GIF_OK;
    std::mt19937 random(1000);
    std::vector<GifByteType> row(side);
    for (int y = 0; y < side && written; ++y) {
        for (int x = 0; x < side; ++x) {
            double v = 128 + 70 * std::sin(x / 53.0) * std::cos(y / 71.0) +
                       40 * std::sin((x + 2 * y) / 131.0) + static_cast<int>(random() % 9) - 4;
            row[x] = static_cast<GifByteType>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        written = EGifPutLine(gif, row.data(), side) == GIF_OK;
    }
    written = EGifCloseFile(gif, &error) == GIF_OK && written;
    GifFreeMapObject(map);
    if (!written) {
        std::fprintf(stderr, "make_large_picture: writing %s failed\n", argv[1]);
        return 1;
    }
    return 0;
}
