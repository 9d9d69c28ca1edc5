// A plain scaler for the tests of the terminal's pictures, written apart
// from the front end's: what a picture of whole factors, smoothed the rest of
// the way, should hold dot by dot.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// One dot of the reference: its colour in floating point, and whether it is
// a single source dot's colour (no blend).
struct reference_dot {
    double red, green, blue;
    bool pure;
};

// The source (0xRRGGBB, width x height) enlarged by whole factors, then
// stretched to target_width x target_height (no smaller) by area: each dot
// the average of the enlarged dots it covers.
inline std::vector<reference_dot> reference_picture(const std::vector<uint32_t>& source, int width,
                                                    int height, int target_width, int target_height,
                                                    int factor_x, int factor_y) {
    struct tap {
        int a, b;
        double share; // of b
    };
    // Each picture dot covers 1 / (target / enlarged) of an enlarged dot,
    // no more than one: the share of the second dot it covers, if any.
    auto axis = [](int size, int target, int factor) {
        std::vector<tap> taps;
        double enlarged = static_cast<double>(size) * factor, span = enlarged / target;
        for (int i = 0; i < target; ++i) {
            double start = i * span, end = start + span;
            int low = static_cast<int>(std::floor(start));
            int high = std::min(low + 1, size * factor - 1);
            double share = end > low + 1 ? (end - (low + 1)) / span : 0;
            taps.push_back({low / factor, high / factor, share});
        }
        return taps;
    };
    std::vector<tap> xs = axis(width, target_width, factor_x);
    std::vector<tap> ys = axis(height, target_height, factor_y);
    std::vector<reference_dot> out;
    out.reserve(static_cast<size_t>(target_width) * target_height);
    auto at = [&](int x, int y, int shift) {
        return static_cast<double>(source[static_cast<size_t>(y) * width + x] >> shift & 255);
    };
    for (const tap& ty : ys)
        for (const tap& tx : xs) {
            double c[3];
            int k = 0;
            for (int shift : {16, 8, 0}) {
                double top =
                    at(tx.a, ty.a, shift) * (1 - tx.share) + at(tx.b, ty.a, shift) * tx.share;
                double low =
                    at(tx.a, ty.b, shift) * (1 - tx.share) + at(tx.b, ty.b, shift) * tx.share;
                c[k++] = top * (1 - ty.share) + low * ty.share;
            }
            // Pure where every source dot with a share is the same.
            uint32_t first = source[static_cast<size_t>(ty.a) * width + tx.a];
            auto same = [&](int x, int y) {
                return source[static_cast<size_t>(y) * width + x] == first;
            };
            bool pure = (tx.share == 0 || same(tx.b, ty.a)) &&
                        (ty.share == 0 || same(tx.a, ty.b)) &&
                        (tx.share == 0 || ty.share == 0 || same(tx.b, ty.b));
            out.push_back({c[0], c[1], c[2], pure});
        }
    return out;
}

// Whether c is within tolerance of the reference dot in every component.
inline bool near_reference(uint32_t c, const reference_dot& r, double tolerance) {
    return std::abs((c >> 16 & 255) - r.red) <= tolerance &&
           std::abs((c >> 8 & 255) - r.green) <= tolerance &&
           std::abs((c & 255) - r.blue) <= tolerance;
}
