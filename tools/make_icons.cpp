// make_icons DIR SIZE...
// Writes the coin icon as DIR/SIZE.png for each SIZE (RGBA, straight alpha),
// painted by the same routine that gives the window its icon; a SIZE of svg
// writes DIR/scalable.svg, the same coin as shapes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "coin_icon.h"
#include "png_file.h"

// Handles the arguments in order and stops at the first failure, leaving the icons already written
// in place. The exit status is 2 for a bad command line, 1 when the directory or a file cannot be
// written.
constexpr int largest_size = 1024;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
        return 2;
    }
    std::string folder = argv[1];
    // An existing directory is accepted so that reruns work; parent directories are not created.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_icons: cannot make %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "svg") == 0) {
            std::string path = folder + "/scalable.svg";
            FILE* file = std::fopen(path.c_str(), "w");
            std::string svg = coin_icon_svg();
            bool written = file && std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
            // Buffered bytes may reach the disk only at the close, so a full disk can first show
            // here.
            if (file && std::fclose(file) != 0) written = false;
            if (!written) {
                std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
                return 1;
            }
            continue;
        }
        char* end;
        long size = std::strtol(argv[i], &end, 10);
        // Trailing characters, as in 48x, leave end short of the terminator; an empty argument
        // gives 0 and fails the lower bound.
        if (*end != '\0' || size < 1 || size > largest_size) {
            std::fprintf(stderr, "make_icons: %s is not a size from 1 to %d\n", argv[i],
                         largest_size);
            return 2;
        }
        int side = static_cast<int>(size);
        std::vector<uint8_t> rgba(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
        paint_coin_icon(side, rgba.data());
        // The name keeps the argument as typed: 048 paints 48 pixels a side into 048.png.
        std::string path = folder + "/" + argv[i] + ".png";
        if (!write_rgba_png(side, side, rgba.data(), path)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
