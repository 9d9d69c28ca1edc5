// The coin is described in unit coordinates (the disc's centre at 0, 0, y up)
// and each pixel is the average of a grid of samples, which smooths its edges.
#include "window_icon.h"

#include <cmath>
#include <cstddef>

namespace {

struct colour {
    float r, g, b, a;
};

constexpr int samples_per_axis = 4;
constexpr float coin_radius = 0.94f;
constexpr float rim_width = 0.1f;
constexpr float groove_width = 0.025f;

// The euro sign: an open ring with two bars across its left side.
constexpr float euro_x = 0.07f;
constexpr float euro_outer = 0.5f;
constexpr float euro_inner = 0.35f;
constexpr float euro_gap = 0.72f; // half the opening on the right, in radians
constexpr float bar_left = -0.58f;
constexpr float bar_right = 0.18f;
constexpr float bar_half_height = 0.05f;
constexpr float bar_offset = 0.11f; // each bar's centre above and below the middle

bool in_euro(float x, float y) {
    float dx = x - euro_x;
    float d = std::sqrt(dx * dx + y * y);
    bool ring = d >= euro_inner && d <= euro_outer && std::fabs(std::atan2(y, dx)) >= euro_gap;
    bool bar = x >= bar_left && x <= bar_right &&
               (std::fabs(y - bar_offset) <= bar_half_height ||
                std::fabs(y + bar_offset) <= bar_half_height);
    return ring || bar;
}

// The colour at one point; transparent outside the coin.
colour coin_at(float x, float y) {
    float d = std::sqrt(x * x + y * y);
    if (d > coin_radius) return {0, 0, 0, 0};
    // Light from the upper left: brighter there, darker lower right.
    float light = 0.5f + 0.5f * (-x + y) / 1.42f;
    float shade = 0.8f + 0.35f * light;
    colour gold{0.93f, 0.72f, 0.2f, 1};
    if (d > coin_radius - rim_width) {
        shade = 0.75f + 0.25f * (1 - light); // the rim is lit the other way
    } else if (d > coin_radius - rim_width - groove_width) {
        shade = 0.6f;
    } else if (in_euro(x, y)) {
        gold = {0.62f, 0.4f, 0.08f, 1};
        shade = 1;
    }
    auto clamp = [](float v) { return v > 1 ? 1 : v; };
    return {clamp(gold.r * shade), clamp(gold.g * shade), clamp(gold.b * shade), 1};
}

uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

} // namespace

void paint_coin_icon(int size, uint8_t* rgba) {
    const float step = 2.0f / static_cast<float>(size * samples_per_axis);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            colour sum{0, 0, 0, 0};
            for (int sy = 0; sy < samples_per_axis; ++sy) {
                for (int sx = 0; sx < samples_per_axis; ++sx) {
                    float x = -1 + step * (static_cast<float>(px * samples_per_axis + sx) + 0.5f);
                    float y = 1 - step * (static_cast<float>(py * samples_per_axis + sy) + 0.5f);
                    colour c = coin_at(x, y);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            uint8_t* out =
                rgba +
                (static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4;
            constexpr float count = samples_per_axis * samples_per_axis;
            // Straight alpha: the colour of the covered part, its coverage as alpha.
            float covered = sum.a > 0 ? sum.a : 1;
            out[0] = to_byte(sum.r / covered);
            out[1] = to_byte(sum.g / covered);
            out[2] = to_byte(sum.b / covered);
            out[3] = to_byte(sum.a / count);
        }
    }
}
