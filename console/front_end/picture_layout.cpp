#include "picture_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

constexpr int aspect_width = 4;
constexpr int aspect_height = 3;
// Share of the usable desktop the window may take when it opens, in percent.
constexpr int desktop_share_percent = 90;
// A picture at whole factors is taken instead of the largest 4:3 rectangle
// when it is at most this much smaller in each direction and this close to 4:3
// (both in thousandths): a few pixels of border are worth an even picture.
constexpr int whole_shortfall_permille = 40;
constexpr int aspect_error_permille = 10;

window_size initial_window_size(int usable_width, int usable_height) {
    int multiple = 1;
    while (static_cast<int64_t>(window_unit_width) * (multiple + 1) * 100 <=
               static_cast<int64_t>(usable_width) * desktop_share_percent &&
           static_cast<int64_t>(window_unit_height) * (multiple + 1) * 100 <=
               static_cast<int64_t>(usable_height) * desktop_share_percent)
        ++multiple;
    window_size size{window_unit_width * multiple, window_unit_height * multiple};
    if (usable_width > 0) size.width = std::min(size.width, usable_width);
    if (usable_height > 0) size.height = std::min(size.height, usable_height);
    return size;
}

// The largest 4:3 rectangle in the drawable, centred.
static picture_layout largest_four_by_three(int width, int height) {
    picture_layout r{};
    if (static_cast<int64_t>(width) * aspect_height > static_cast<int64_t>(height) * aspect_width) {
        r.height = height;
        r.width = height * aspect_width / aspect_height;
    } else {
        r.width = width;
        r.height = width * aspect_height / aspect_width;
    }
    r.x = (width - r.width) / 2;
    r.y = (height - r.height) / 2;
    return r;
}

picture_layout layout_picture(int drawable_width, int drawable_height, int source_width,
                              int source_height, bool smooth) {
    picture_layout r = largest_four_by_three(drawable_width, drawable_height);
    r.scale_x = r.scale_y = 1;
    if (source_width <= 0 || source_height <= 0) return r;
    if (!smooth) {
        r.scale_x = std::max(1, r.width / source_width);
        r.scale_y = std::max(1, r.height / source_height);
        int64_t whole_width = static_cast<int64_t>(r.scale_x) * source_width;
        int64_t whole_height = static_cast<int64_t>(r.scale_y) * source_height;
        bool fits = whole_width <= r.width && whole_height <= r.height;
        bool near = (r.width - whole_width) * 1000 <= r.width * whole_shortfall_permille &&
                    (r.height - whole_height) * 1000 <= r.height * whole_shortfall_permille;
        int64_t aspect_error =
            std::abs(whole_width * aspect_height * 1000 / (whole_height * aspect_width) - 1000);
        if (fits && near && aspect_error <= aspect_error_permille) {
            r.width = static_cast<int>(whole_width);
            r.height = static_cast<int>(whole_height);
            r.x = (drawable_width - r.width) / 2;
            r.y = (drawable_height - r.height) / 2;
        }
    }
    r.exact = static_cast<int64_t>(r.scale_x) * source_width == r.width &&
              static_cast<int64_t>(r.scale_y) * source_height == r.height;
    return r;
}
