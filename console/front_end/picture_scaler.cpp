/*
 * Turns a source's colour indices into pixels at the picture's size. A map for each axis is worked
 * out once, when the sizes are set, and tells for each pixel which source dots it takes and in
 * what shares. Drawing widens a source row by the horizontal map, keeps it in a cache of two rows,
 * and blends two such rows by the vertical map. The cache holds finished colours, so it has to be
 * emptied after new dots or colours, before rows are drawn again.
 */
#include "picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

constexpr int full_share = 256;

// With 2 dots on 3 pixels at factor 1, pixel 0 copies dot 0, pixel 1 takes half of each (share
// 128) and pixel 2 copies dot 1.
axis_map map_axis(int source_size, int target_size, int factor) {
    axis_map m;
    m.first.resize(static_cast<size_t>(target_size));
    m.second.resize(static_cast<size_t>(target_size));
    m.share.resize(static_cast<size_t>(target_size));
    factor = std::max(1, factor);
    int64_t enlarged = static_cast<int64_t>(source_size) * factor;
    for (int i = 0; i < target_size; ++i) {
        int64_t low, high, share;
        if (target_size >= enlarged) {
            // The average of the enlarged dots the pixel covers (at most two,
            // as the pixel is no wider than a dot): every dot keeps its
            // weight, so a one-dot stroke is as wide wherever it falls. In
            // units of 1 / target_size of an enlarged dot:
            int64_t start = i * enlarged, end = start + enlarged;
            low = start / target_size;
            int64_t seam = (low + 1) * target_size;
            high = std::min(low + 1, enlarged - 1);
            // The second dot's share is the part of the pixel past the seam; adding half of
            // enlarged rounds the division to the nearest.
            share = end > seam ? ((end - seam) * full_share + enlarged / 2) / enlarged : 0;
        } else {
            // Made smaller: where the pixel's centre falls among the enlarged
            // dots' centres.
            double at = (i + 0.5) * static_cast<double>(enlarged) / target_size - 0.5;
            at = std::clamp(at, 0.0, static_cast<double>(enlarged - 1));
            low = static_cast<int64_t>(at);
            high = std::min(low + 1, enlarged - 1);
            share = std::lround((at - static_cast<double>(low)) * full_share);
        }
        // Back from enlarged dots to source dots: two neighbours cut from the same source dot have
        // one colour, so that pixel becomes a copy.
        int a = static_cast<int>(low / factor), b = static_cast<int>(high / factor);
        if (a == b || share == 0) {
            b = a;
            share = 0;
        } else if (share == full_share) {
            // Rounding can bring the share up to 256, which is the second dot alone. Stored as a
            // copy of that dot, it lets share 0 mean that one dot is enough.
            a = b;
            share = 0;
        }
        size_t k = static_cast<size_t>(i);
        m.first[k] = a;
        m.second[k] = b;
        m.share[k] = static_cast<uint16_t>(share);
        if (share) m.copies_only = false;
    }
    return m;
}

void set_scaler(picture_scaler& s, int source_width, int source_height, int target_width,
                int target_height, int factor_x, int factor_y) {
    s.x = map_axis(source_width, target_width, factor_x);
    s.y = map_axis(source_height, target_height, factor_y);
    s.source_width = source_width;
    s.source_height = source_height;
    for (auto& row : s.rows) row.assign(static_cast<size_t>(target_width), 0);
    forget_rows(s);
}

void forget_rows(picture_scaler& s) {
    s.row_of[0] = s.row_of[1] = -1;
}

// Relies on first and second never falling along the axis. With 2 source rows on 3 picture rows,
// source row 0 gives 0 to 1 and source row 1 gives 1 to 2, as the blended row belongs to both.
// When no row matches, *top ends above *bottom.
void rows_using(const picture_scaler& s, int first, int last, int* top, int* bottom) {
    int count = static_cast<int>(s.y.first.size());
    *top = 0;
    while (*top < count && s.y.second[static_cast<size_t>(*top)] < first) ++*top;
    *bottom = count - 1;
    while (*bottom >= *top && s.y.first[static_cast<size_t>(*bottom)] > last) --*bottom;
}

// Red and blue share one multiplication: with weights that add up to 256, blue stays below bit 16
// and red within 32 bits. The share must not exceed 256, or keep wraps.
static uint32_t blend(uint32_t a, uint32_t b, uint32_t share) {
    uint32_t keep = full_share - share;
    uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * share) >> 8 & 0xFF00FF;
    uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * share) >> 8 & 0x00FF00;
    return red_blue | green;
}

// Source row y at the picture's width, from the cache when it is there; the
// row keep (if cached) stays cached; -2 keeps none.
static const uint32_t* wide_row(picture_scaler& s, const uint8_t* pixels, const uint32_t* colors,
                                int y, int keep) {
    for (int i = 0; i < 2; ++i)
        if (s.row_of[i] == y) return s.rows[i].data();
    // The row to keep is never overwritten; otherwise the lower row number goes, as drawing moves
    // down the picture. A keep of -1 would match an empty slot, hence -2 for none.
    int slot = s.row_of[0] == keep         ? 1
               : s.row_of[1] == keep       ? 0
               : s.row_of[0] < s.row_of[1] ? 0
                                           : 1;
    uint32_t* out = s.rows[slot].data();
    const uint8_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(s.source_width);
    size_t width = s.x.first.size();
    if (s.x.copies_only) {
        for (size_t i = 0; i < width; ++i) out[i] = colors[in[s.x.first[i]]];
    } else {
        for (size_t i = 0; i < width; ++i)
            out[i] = blend(colors[in[s.x.first[i]]], colors[in[s.x.second[i]]], s.x.share[i]);
    }
    s.row_of[slot] = y;
    return out;
}

void scale_rows(picture_scaler& s, const uint8_t* pixels, const uint32_t* colors, int top,
                int count, uint32_t* out, size_t pitch) {
    size_t width = s.x.first.size();
    for (int y = top; y < top + count; ++y) {
        size_t k = static_cast<size_t>(y);
        uint32_t* row = out + static_cast<size_t>(y - top) * pitch;
        const uint32_t* a = wide_row(s, pixels, colors, s.y.first[k], -2);
        if (s.y.share[k] == 0) {
            std::copy(a, a + width, row);
            continue;
        }
        // Naming the first row as the one to keep is what leaves a valid while b is filled.
        const uint32_t* b = wide_row(s, pixels, colors, s.y.second[k], s.y.first[k]);
        for (size_t i = 0; i < width; ++i) row[i] = blend(a[i], b[i], s.y.share[k]);
    }
}
