// same_picture COMMITTED.png FRESH.png
// Whether two indexed PNG files hold the same picture: the same size, the same
// colour index at every pixel and the same colour for every index in use. The
// files' bytes may differ (compression, unused palette entries). Exit code 0
// when they match, 1 when they do not (saying where), 2 when one cannot be read.
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

struct indexed_picture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // one index a pixel, row by row
    std::vector<png_color> palette;
};

static bool read_indexed(const char* path, indexed_picture* picture) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) longjmp(png_jmpbuf(png), 1);
    png_set_packing(png); // indexes below 8 bits, one a byte
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    picture->palette.assign(colours, colours + count);
    size_t width = static_cast<size_t>(picture->width);
    picture->pixels.resize(width * static_cast<size_t>(picture->height));
    std::vector<png_bytep> rows(static_cast<size_t>(picture->height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = &picture->pixels[y * width];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: same_picture COMMITTED.png FRESH.png\n");
        return 2;
    }
    indexed_picture a, b;
    for (int i : {1, 2})
        if (!read_indexed(argv[i], i == 1 ? &a : &b)) {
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
