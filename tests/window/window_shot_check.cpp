// window_shot_check EXPECTED.png SHOT.png [ROW COLUMN]
// Compares a screenshot of the window with the driver's picture of the same
// screen (EXPECTED "blank-text": an empty text screen, 720 x 400 black). With
// ROW and COLUMN the picture gets the cursor's underline on that text cell
// (lines 13 and 14 of its 16, light grey), which only the window draws. The window shows the
// picture as the largest centred 4:3 rectangle, scaled by nearest neighbour, black around it. Every
// window pixel inside the rectangle must have the colour of a picture pixel it overlaps (which of
// two neighbours a pixel on a seam takes is the renderer's choice), every pixel outside must be
// black. Where the window cannot scale by whole factors it smooths the seams between enlarged
// pixels; such a pixel must lie, channel by channel, between the colours of the picture pixels
// around it (one more on each side). Exit code 0 when the shot matches, 1 when it does not, 2 when
// a file cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "png_read.h"

// The picture pixels that window pixels first to first + 1 (of span) cover.
static void covered(int first, int span, int picture, int* low, int* high) {
    *low = static_cast<int>(static_cast<long long>(first) * picture / span);
    long long end = static_cast<long long>(first + 1) * picture;
    *high = static_cast<int>((end + span - 1) / span) - 1;
    if (*high >= picture) *high = picture - 1;
    if (*high < *low) *high = *low;
}

// True when colour lies, in each channel, between the colours of picture
// pixels x0 to x1, y0 to y1 (allowing one step of rounding).
static bool blend_of(const rgb_picture& picture, int x0, int x1, int y0, int y1,
                     unsigned long colour) {
    x0 = x0 > 0 ? x0 - 1 : 0;
    y0 = y0 > 0 ? y0 - 1 : 0;
    x1 = x1 + 1 < picture.width ? x1 + 1 : x1;
    y1 = y1 + 1 < picture.height ? y1 + 1 : y1;
    for (int shift = 0; shift <= 16; shift += 8) {
        int c = static_cast<int>(colour >> shift & 255), low = 255, high = 0;
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                int p = static_cast<int>(picture.at(px, py) >> shift & 255);
                low = p < low ? p : low;
                high = p > high ? p : high;
            }
        if (c < low - 1 || c > high + 1) return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: window_shot_check EXPECTED.png SHOT.png [ROW COLUMN]\n");
        return 2;
    }
    rgb_picture expected, shot;
    if (std::strcmp(argv[1], "blank-text") == 0) {
        expected.width = 720;
        expected.height = 400;
        expected.rgb.assign(720 * 400 * 3, 0);
    } else if (!read_rgb_png(argv[1], &expected)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    if (!read_rgb_png(argv[2], &shot)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    if (argc == 5) {
        int row = std::atoi(argv[3]), column = std::atoi(argv[4]);
        if (expected.width != 720 || expected.height != 400 || row < 1 || row > 25 || column < 1 ||
            column > 80) {
            std::fprintf(stderr, "a cursor needs a text screen and a cell on it\n");
            return 2;
        }
        for (int y = (row - 1) * 16 + 13; y <= (row - 1) * 16 + 14; ++y)
            for (int x = (column - 1) * 9; x < column * 9; ++x)
                std::memset(&expected.rgb[(static_cast<size_t>(y) * expected.width + x) * 3], 0xAA,
                            3);
    }
    int w = shot.width, h = shot.height;
    if (static_cast<long long>(w) * 3 > static_cast<long long>(h) * 4)
        w = shot.height * 4 / 3;
    else
        h = shot.width * 3 / 4;
    int left = (shot.width - w) / 2, top = (shot.height - h) / 2;

    long wrong = 0;
    std::string first_wrong;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            unsigned long colour = shot.at(x, y);
            bool inside = x >= left && x < left + w && y >= top && y < top + h;
            bool right = !inside && colour == 0;
            if (inside) {
                int x0, x1, y0, y1;
                covered(x - left, w, expected.width, &x0, &x1);
                covered(y - top, h, expected.height, &y0, &y1);
                for (int py = y0; py <= y1 && !right; ++py)
                    for (int px = x0; px <= x1 && !right; ++px)
                        right = expected.at(px, py) == colour;
                if (!right) right = blend_of(expected, x0, x1, y0, y1, colour);
            }
            if (right) continue;
            if (wrong++ == 0) {
                char where[160];
                std::snprintf(where, sizeof where, "window pixel (%d, %d) is %06lx; %s", x, y,
                              colour,
                              inside ? "no picture pixel under it has that colour or blends to it"
                                     : "it lies outside the picture and should be black");
                first_wrong = where;
            }
        }
    if (wrong == 0) return 0;
    std::printf("%ld of %d x %d window pixels differ (picture %d x %d shown at %d x %d + %d + %d); "
                "first: %s\n",
                wrong, shot.width, shot.height, expected.width, expected.height, w, h, left, top,
                first_wrong.c_str());
    return 1;
}
