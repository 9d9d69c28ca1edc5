// same_picture COMMITTED.png FRESH.png
// Whether two indexed PNG files hold the same picture: the same size, the same
// colour index at every pixel and the same colour for every index in use. The
// files' bytes may differ (compression, unused palette entries). Exit code 0
// when they match, 1 when they do not (saying where), 2 when one cannot be read.
#include <cstdio>

#include "png_read.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: same_picture COMMITTED.png FRESH.png\n");
        return 2;
    }
    indexed_picture a, b;
    for (int i : {1, 2})
        if (!read_indexed_png(argv[i], i == 1 ? &a : &b)) {
            std::fprintf(stderr, "same_picture: cannot read %s as an indexed PNG\n", argv[i]);
            return 2;
        }
    if (a.width != b.width || a.height != b.height) {
        std::printf("%s is %d x %d, the programs draw %d x %d\n", argv[1], a.width, a.height,
                    b.width, b.height);
        return 1;
    }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x);
            int ka = a.pixels[at], kb = b.pixels[at];
            bool same_colour = ka < static_cast<int>(a.palette.size()) &&
                               kb < static_cast<int>(b.palette.size()) &&
                               a.palette[ka].red == b.palette[kb].red &&
                               a.palette[ka].green == b.palette[kb].green &&
                               a.palette[ka].blue == b.palette[kb].blue;
            if (ka != kb || !same_colour) {
                std::printf("%s differs at (%d, %d): index %d, the programs draw index %d\n",
                            argv[1], x, y, ka, kb);
                return 1;
            }
        }
    return 0;
}
