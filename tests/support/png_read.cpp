/*
 * Decodes a PNG through libpng into one packed block of bytes, either palette indices or RGB. Both
 * public functions go through one reader, which sets the transformations, checks the row size they
 * lead to and then reads all rows at once. Width and height are set only on success, but pixels
 * and palette may already have changed when it fails.
 */
#include "png_read.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace {

enum class wanted { indexed, rgb };

// Reads the whole file into *pixels, each row width * bytes_per_pixel bytes
// after the transformations for what is wanted.
bool read_png(const char* path, wanted what, int* width, int* height,
              std::vector<unsigned char>* pixels, std::vector<palette_colour>* palette) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // Made before setjmp, so that a jump back from libpng does not skip it.
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Errors inside libpng, and the png_error calls below, jump back to here, so this one branch
    // frees everything for all of them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    size_t bytes_per_pixel = 1;
    if (what == wanted::indexed) {
        if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) png_error(png, "not indexed");
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        bytes_per_pixel = 3;
    }
    png_set_interlace_handling(png);
    // Must follow the transformations: only then do the row sizes asked for below include them.
    png_read_update_info(png, info);
    size_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The row pointers rely on this size: a row of 5 RGB pixels must take 15 bytes, or rows would
    // overlap or run past the buffer.
    if (png_get_rowbytes(png, info) != w * bytes_per_pixel) png_error(png, "unexpected row size");
    if (palette) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        // Colours are appended, so the caller passes an empty palette.
        for (int i = 0; i < count; ++i)
            palette->push_back({colours[i].red, colours[i].green, colours[i].blue});
    }
    pixels->resize(w * h * bytes_per_pixel);
    rows.resize(h);
    for (size_t y = 0; y < h; ++y) rows[y] = &(*pixels)[y * w * bytes_per_pixel];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

} // namespace

bool read_indexed_png(const char* path, indexed_picture* picture) {
    return read_png(path, wanted::indexed, &picture->width, &picture->height, &picture->pixels,
                    &picture->palette);
}

bool read_rgb_png(const char* path, rgb_picture* picture) {
    return read_png(path, wanted::rgb, &picture->width, &picture->height, &picture->rgb, nullptr);
}
