// The coin is described in unit coordinates (the disc's centre at 0, 0, y up)
// and each pixel is the average of a grid of samples, which smooths its edges.
#include "coin_icon.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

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

constexpr colour gold{0.93f, 0.72f, 0.2f, 1};
constexpr colour euro_gold{0.62f, 0.4f, 0.08f, 1};
constexpr float groove_shade = 0.6f;

// Light from the upper left: 1 there, 0 at the lower right.
float light_at(float x, float y) {
    return 0.5f + 0.5f * (-x + y) / 1.42f;
}

colour shaded(const colour& c, float shade) {
    auto clamp = [](float v) { return v > 1 ? 1 : v; };
    return {clamp(c.r * shade), clamp(c.g * shade), clamp(c.b * shade), 1};
}

colour face_colour(float light) {
    return shaded(gold, 0.8f + 0.35f * light);
}

// The rim is lit the other way.
colour rim_colour(float light) {
    return shaded(gold, 0.75f + 0.25f * (1 - light));
}

// The colour at one point; transparent outside the coin.
colour coin_at(float x, float y) {
    float d = std::sqrt(x * x + y * y);
    if (d > coin_radius) return {0, 0, 0, 0};
    float light = light_at(x, y);
    if (d > coin_radius - rim_width) return rim_colour(light);
    if (d > coin_radius - rim_width - groove_width) return shaded(gold, groove_shade);
    if (in_euro(x, y)) return euro_gold;
    return face_colour(light);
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

// ---------------------------------------------------------------- as SVG

namespace {

std::string hex_colour(const colour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", to_byte(c.r), to_byte(c.g), to_byte(c.b));
    return text;
}

std::string number(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.5g", static_cast<double>(v));
    return text;
}

// The light as a gradient across the coin's diagonal, from the lower right to
// the upper left, with stops close enough that the painter's clamped light
// is followed.
std::string diagonal_gradient(const char* id, colour (*colour_of)(float light)) {
    constexpr int stops = 16;
    const float corner = coin_radius * 0.70710678f;
    std::string g = std::string("<linearGradient id=\"") + id +
                    "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + number(corner) + "\" y1=\"" +
                    number(-corner) + "\" x2=\"" + number(-corner) + "\" y2=\"" + number(corner) +
                    "\">\n";
    for (int i = 0; i <= stops; ++i) {
        float t = static_cast<float>(i) / stops;
        float x = corner - 2 * corner * t, y = -x;
        g += "  <stop offset=\"" + number(t) + "\" stop-color=\"" +
             hex_colour(colour_of(light_at(x, y))) + "\"/>\n";
    }
    return g + "</linearGradient>\n";
}

std::string circle(float r, const std::string& fill) {
    return "<circle r=\"" + number(r) + "\" fill=\"" + fill + "\"/>\n";
}

std::string point(float x, float y) {
    return number(x) + " " + number(y);
}

} // namespace

std::string coin_icon_svg() {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                      "viewBox=\"-1 -1 2 2\">\n<defs>\n";
    svg += diagonal_gradient("rim", rim_colour);
    svg += diagonal_gradient("face", face_colour);
    svg += "</defs>\n<g transform=\"scale(1 -1)\">\n"; // y up, as the painter has it
    svg += circle(coin_radius, "url(#rim)");
    svg += circle(coin_radius - rim_width, hex_colour(shaded(gold, groove_shade)));
    svg += circle(coin_radius - rim_width - groove_width, "url(#face)");
    // The euro: the ring open on the right, then the two bars.
    float c0 = std::cos(euro_gap), s0 = std::sin(euro_gap);
    std::string ring = "M " + point(euro_x + euro_outer * c0, euro_outer * s0) + " A " +
                       point(euro_outer, euro_outer) + " 0 1 1 " +
                       point(euro_x + euro_outer * c0, -euro_outer * s0) + " L " +
                       point(euro_x + euro_inner * c0, -euro_inner * s0) + " A " +
                       point(euro_inner, euro_inner) + " 0 1 0 " +
                       point(euro_x + euro_inner * c0, euro_inner * s0) + " Z";
    std::string fill = hex_colour(euro_gold);
    svg += "<path d=\"" + ring + "\" fill=\"" + fill + "\"/>\n";
    for (float middle : {bar_offset, -bar_offset})
        svg += "<rect x=\"" + number(bar_left) + "\" y=\"" + number(middle - bar_half_height) +
               "\" width=\"" + number(bar_right - bar_left) + "\" height=\"" +
               number(2 * bar_half_height) + "\" fill=\"" + fill + "\"/>\n";
    return svg + "</g>\n</svg>\n";
}
