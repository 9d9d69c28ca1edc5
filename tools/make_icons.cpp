// make_icons DIR SIZE...
// Writes the coin icon as DIR/SIZE.png for each SIZE (RGBA, straight alpha),
// painted by the same routine that gives the window its icon.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "window_icon.h"

constexpr int largest_size = 1024;

static bool write_rgba_png(const std::string& path, int size, const std::vector<uint8_t>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(size) * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
        return 2;
    }
    std::string folder = argv[1];
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_icons: cannot make %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        char* end;
        long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 1 || size > largest_size) {
            std::fprintf(stderr, "make_icons: %s is not a size from 1 to %d\n", argv[i],
                         largest_size);
            return 2;
        }
        int side = static_cast<int>(size);
        std::vector<uint8_t> rgba(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
        paint_coin_icon(side, rgba.data());
        std::string path = folder + "/" + argv[i] + ".png";
        if (!write_rgba_png(path, side, rgba)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
