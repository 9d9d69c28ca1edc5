/*
 * Each public writer reduces its picture to a size, a colour type and a function giving the
 * address of row y; write_file does the rest with libpng. Errors leave libpng by a long jump:
 * quiet_error stores the reason in the write_failure on write_file's stack and jumps to the setjmp
 * there, which cleans up and returns false.
 */
#include "png_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "palette.h"

// libpng's own handlers print to standard error; these keep quiet and leave
// the reason in errno, where a failed write has put it.
struct write_failure {
    int error = 0; // errno when libpng gave up
};

// libpng does not allow an error handler to return, hence the jump. An errno of 0, as when libpng
// itself objects, becomes EIO.
[[noreturn]] static void quiet_error(png_structp png, png_const_charp) {
    auto* failure = static_cast<write_failure*>(png_get_error_ptr(png));
    failure->error = errno ? errno : EIO;
    png_longjmp(png, 1);
}

static void quiet_warning(png_structp, png_const_charp) {}

// Opens path and writes a picture of the given colour type, each row given by
// row_at; a half-written file is removed. On failure errno says why.
template <typename rows>
static bool write_file(const std::string& path, int width, int height, int color_type,
                       const png_color* colors, rows row_at) {
    FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return false;
    write_failure failure;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Reached twice on an error: setjmp gives 0 at first and 1 after the jump from quiet_error.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        std::remove(path.c_str());
        // Set last, since closing and removing the file can change errno.
        errno = failure.error ? failure.error : ENOMEM;
        return false;
    }
    // Cleared so that quiet_error cannot pick up a stale reason from before the writing.
    errno = 0;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colors) png_set_PLTE(png, info, colors, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, row_at(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    if (std::fclose(file) == 0) return true;
    int error = errno;
    std::remove(path.c_str());
    errno = error;
    return false;
}

bool write_png(const screen_image& image, const std::string& path) {
    png_color colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = {widen_component(image.palette[i][0]), widen_component(image.palette[i][1]),
                     widen_component(image.palette[i][2])};
    // One byte a pixel: at width 320, row 2 starts at byte 640.
    return write_file(path, image.width, image.height, PNG_COLOR_TYPE_PALETTE, colors, [&](int y) {
        return image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
    });
}

bool write_rgb_png(int width, int height, const uint8_t* rgb, const std::string& path) {
    return write_file(path, width, height, PNG_COLOR_TYPE_RGB, nullptr, [&](int y) {
        return rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    });
}

bool write_rgba_png(int width, int height, const uint8_t* rgba, const std::string& path) {
    return write_file(path, width, height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, [&](int y) {
        return rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    });
}
