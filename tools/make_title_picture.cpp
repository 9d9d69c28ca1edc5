// make_title_picture OUTPUT.gif
// Paints the calculator's title picture: the name in gold, and a silver markka
// that turns, coin by coin, into a golden euro. Painted in full colour at four
// times the size, shrunk, reduced to 256 colours and written as an interlaced
// GIF89a through giflib, so that the viewer shows it pass by pass.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "font.h"

constexpr int width = 320;
constexpr int height = 200;
constexpr int zoom = 4; // painting samples per pixel, each way
constexpr int canvas_width = width * zoom;
constexpr int canvas_height = height * zoom;

struct rgb {
    float r, g, b;
};
static rgb operator*(rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}
static rgb operator+(rgb a, rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
static rgb mix(rgb a, rgb b, float t) {
    return a * (1 - t) + b * t;
}
static float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}
static float smooth(float edge0, float edge1, float v) {
    float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

static std::vector<rgb> canvas(canvas_width* canvas_height);

// Coordinates below are in picture pixels; each canvas sample sits at its centre.
template <typename paint>
static void paint_all(paint p) {
    for (int sy = 0; sy < canvas_height; ++sy)
        for (int sx = 0; sx < canvas_width; ++sx) {
            float x = (static_cast<float>(sx) + 0.5f) / static_cast<float>(zoom),
                  y = (static_cast<float>(sy) + 0.5f) / static_cast<float>(zoom);
            rgb& c = canvas[sy * canvas_width + sx];
            c = p(x, y, c);
        }
}

// ---------------------------------------------------------------- lettering

static bool glyph_dot(uint8_t glyph, int column, int row) {
    return (font_8x16[glyph][row] >> (7 - column)) & 1;
}

// The font columns a glyph's ink spans: the first and one past the last; a
// blank glyph spans none.
struct ink_span {
    int first, past;
};
static ink_span glyph_ink(uint8_t glyph) {
    static ink_span spans[256];
    static bool measured = false;
    if (!measured) {
        for (int g = 0; g < 256; ++g) {
            ink_span span{8, 0};
            for (int row = 0; row < 16; ++row)
                for (int column = 0; column < 8; ++column)
                    if (glyph_dot(static_cast<uint8_t>(g), column, row))
                        span = {std::min(span.first, column), std::max(span.past, column + 1)};
            spans[g] = span.past > span.first ? span : ink_span{0, 0};
        }
        measured = true;
    }
    return spans[glyph];
}

// The 8 x 16 glyphs of a text as a coverage field, sampled between font dots
// so that scaled-up letters get soft corners. On a text screen every letter
// has a full 8-dot cell, which leaves a narrow I standing alone; proportional
// lettering gives each letter the columns of its own ink and a fixed gap.
struct lettering {
    std::string text;
    float left, top, scale; // picture pixels per font dot
    bool proportional = false;

    static constexpr int letter_gap = 2;  // font dots between proportional letters
    static constexpr int blank_width = 4; // font dots of a proportional blank

    ink_span span(size_t i) const {
        if (!proportional) return {0, 8};
        ink_span s = glyph_ink(static_cast<uint8_t>(text[i]));
        return s.past > s.first ? s : ink_span{0, blank_width};
    }
    int width_in_dots() const {
        int x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            ink_span s = span(i);
            x += (proportional && i > 0 ? letter_gap : 0) + s.past - s.first;
        }
        return x;
    }
    float width() const { return static_cast<float>(width_in_dots()) * scale; }
    bool dot(int column, int row) const {
        if (row < 0 || row >= 16 || column < 0) return false;
        int x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (proportional && i > 0) x += letter_gap;
            if (column < x) return false;
            ink_span s = span(i);
            int w = s.past - s.first;
            if (column < x + w) {
                uint8_t glyph = static_cast<uint8_t>(text[i]);
                return s.first + column - x < 8 && glyph_dot(glyph, s.first + column - x, row);
            }
            x += w;
        }
        return false;
    }
    // 0 outside, 1 inside; grown by `grow` font dots for outlines.
    float coverage(float x, float y, float grow = 0) const {
        float u = (x - left) / scale - 0.5f, v = (y - top) / scale - 0.5f;
        int c = static_cast<int>(std::floor(u)), r = static_cast<int>(std::floor(v));
        float fu = u - static_cast<float>(c), fv = v - static_cast<float>(r);
        float value = (1 - fu) * (1 - fv) * dot(c, r) + fu * (1 - fv) * dot(c + 1, r) +
                      (1 - fu) * fv * dot(c, r + 1) + fu * fv * dot(c + 1, r + 1);
        float threshold = 0.5f - grow;
        return smooth(threshold - 0.08f, threshold + 0.08f, value);
    }
};

// ---------------------------------------------------------------- scene

const rgb night_top{0.02f, 0.04f, 0.16f};
const rgb night_bottom{0.07f, 0.18f, 0.42f};
const rgb gold_light{1.0f, 0.93f, 0.55f};
const rgb gold{0.95f, 0.70f, 0.16f};
const rgb gold_dark{0.55f, 0.30f, 0.04f};
const rgb silver_light{0.96f, 0.97f, 1.0f};
const rgb silver{0.70f, 0.74f, 0.80f};
const rgb silver_dark{0.30f, 0.33f, 0.40f};

static void paint_sky() {
    paint_all([](float x, float y, rgb) {
        rgb c = mix(night_top, night_bottom, smooth(0, 200, y));
        // A warm glow behind the coins, strongest at the euro.
        float dx = (x - 236) / 120, dy = (y - 108) / 70;
        float glow = std::exp(-(dx * dx + dy * dy) * 2.2f);
        c = c + rgb{0.55f, 0.35f, 0.08f} * (0.55f * glow);
        return c;
    });
}

// A four-pointed twinkle.
static void paint_sparkle(float cx, float cy, float size, float strength) {
    paint_all([=](float x, float y, rgb c) {
        float dx = std::fabs(x - cx) / size, dy = std::fabs(y - cy) / size;
        if (dx > 1.5f || dy > 1.5f) return c;
        float cross = std::max(std::exp(-dy * dy * 90) * clamp01(1 - dx),
                               std::exp(-dx * dx * 90) * clamp01(1 - dy));
        float core = std::exp(-(dx * dx + dy * dy) * 18);
        float k = clamp01((cross + core) * strength);
        return mix(c, rgb{1, 1, 0.92f}, k);
    });
}

static void paint_title() {
    lettering name{"KOLIKKARI", 0, 5, 3, true};
    name.left = (width - name.width()) / 2;
    paint_all([&](float x, float y, rgb c) {
        float shadow = name.coverage(x - 3, y - 3, 0.3f);
        c = mix(c, rgb{0, 0, 0.03f}, 0.65f * shadow);
        float outline = name.coverage(x, y, 0.42f);
        c = mix(c, rgb{0.22f, 0.08f, 0.0f}, outline);
        float ink = name.coverage(x, y);
        if (ink > 0) {
            // Gold from pale at the top to deep at the bottom, a bright band above
            // the middle, and a lit upper edge.
            float t = clamp01((y - 12) / 38);
            rgb face = t < 0.45f ? mix(gold_light, gold, t / 0.45f)
                                 : mix(gold, gold_dark, (t - 0.45f) / 0.55f);
            face = face + rgb{0.35f, 0.3f, 0.2f} * std::exp(-std::pow((t - 0.38f) * 9, 2.0f));
            float edge = ink - name.coverage(x + 0.9f, y + 0.9f);
            if (edge > 0) face = mix(face, rgb{1, 1, 0.85f}, 0.8f * edge);
            c = mix(c, face, ink);
        }
        return c;
    });
}

// A coin seen turning about its upright axis: turn 1 is face-on, 0 edge-on.
// metal runs from 0 (silver markka) to 1 (golden euro).
struct coin {
    float cx, cy, radius, turn, metal;
    bool euro;
};

static rgb metal_colour(float metal, float light) {
    rgb dark = mix(silver_dark, gold_dark, metal);
    rgb mid = mix(silver, gold, metal);
    rgb bright = mix(silver_light, gold_light, metal);
    return light < 0.5f ? mix(dark, mid, light * 2) : mix(mid, bright, (light - 0.5f) * 2);
}

// The sign on a coin's face, in face coordinates: -1 to 1 across the face.
static lettering markka_one{"1", -0.24f, -0.86f, 0.06f};
static lettering markka_mk{"MK", -0.42f, -0.08f, 0.0525f};

static float euro_sign(float u, float v) {
    float r = std::sqrt(u * u + v * v);
    float angle = std::atan2(v, u);
    float ring = smooth(0.06f, 0.03f, std::fabs(r - 0.50f) - 0.06f);
    float open = smooth(0.55f, 0.80f, std::fabs(angle)); // open towards the right
    float bars = 0;
    for (float bar : {-0.09f, 0.13f}) {
        float across = smooth(0.06f, 0.04f, std::fabs(v - bar));
        float along = smooth(0.04f, 0.0f, std::max(-0.78f - u + (v - bar) * 0.3f, u - 0.22f));
        bars = std::max(bars, across * along);
    }
    return std::max(ring * open, bars);
}

static float face_sign(const coin& k, float u, float v) {
    if (k.euro) return euro_sign(u, v);
    return std::max(markka_one.coverage(u, v), markka_mk.coverage(u, v));
}

static void paint_coin(const coin& k) {
    float squeeze = std::max(k.turn, 0.02f);
    float half_width = k.radius * squeeze;
    float thickness = k.radius * 0.16f * std::sqrt(1 - k.turn * k.turn);
    paint_all([&](float x, float y, rgb c) {
        float dy = (y - k.cy) / k.radius;
        if (std::fabs(dy) > 1.05f) return c;
        float span = std::sqrt(std::max(0.0f, 1 - dy * dy)) * half_width;
        // The edge: the face swept to the right over the coin's thickness.
        float edge_left = k.cx - span, edge_right = k.cx + span + thickness;
        float in_edge = smooth(-0.25f, 0.25f, std::min(x - edge_left, edge_right - x));
        if (in_edge > 0 && std::fabs(dy) < 1) {
            float reed = 0.5f + 0.5f * std::cos(dy * 60);
            float light = 0.25f + 0.25f * reed - 0.15f * dy;
            c = mix(c, metal_colour(k.metal, light), in_edge);
        }
        // The face.
        float u = (x - k.cx) / half_width, v = dy;
        float r = std::sqrt(u * u + v * v);
        float in_face = smooth(1.0f + 0.3f / half_width, 1.0f - 0.3f / half_width, r);
        if (in_face <= 0) return c;
        float light = 0.58f - 0.22f * (u * 0.6f + v * 0.8f);
        // Raised rim: lit at the upper left, shaded at the lower right.
        if (r > 0.84f)
            light += (r > 0.92f ? -0.32f : 0.32f) * (-(u * 0.6f + v * 0.8f)) / r;
        else {
            float sign = face_sign(k, u, v);
            float shadow = face_sign(k, u - 0.05f, v - 0.05f);
            light += 0.28f * sign - 0.30f * std::max(0.0f, shadow - sign);
        }
        float shine = std::exp(-((u + 0.38f) * (u + 0.38f) + (v + 0.42f) * (v + 0.42f)) * 9);
        rgb face = metal_colour(k.metal, clamp01(light)) + rgb{1, 1, 1} * (0.25f * shine);
        return mix(c, face, in_face);
    });
}

// Motion curves behind the turning coins.
static void paint_swoosh() {
    paint_all([](float x, float y, rgb c) {
        for (float lane : {-14.0f, 0.0f, 14.0f}) {
            float path = 108 + lane + 9 * std::sin((x - 40) / 50);
            float d = std::fabs(y - path);
            float along = smooth(40, 90, x) * smooth(220, 170, x);
            float k = std::exp(-d * d / 1.2f) * along * 0.35f;
            c = mix(c, rgb{0.85f, 0.9f, 1.0f}, k);
        }
        return c;
    });
}

static void paint_arrow() {
    paint_all([](float x, float y, rgb c) {
        float shaft =
            smooth(2.2f, 1.4f, std::fabs(y - 148)) * smooth(78, 82, x) * smooth(228, 224, x);
        float head_x = 240 - x;
        float head =
            head_x > 0 && head_x < 16 ? smooth(0.8f, 0, std::fabs(y - 148) - head_x * 0.5f) : 0;
        float k = std::max(shaft, head);
        rgb colour = mix(silver, gold, smooth(80, 240, x));
        return mix(c, colour, k);
    });
}

static void paint_caption(const std::string& words, float top, float scale, rgb colour) {
    lettering line{words, 0, top, scale};
    line.left = std::round((width - line.width()) / 2);
    paint_all([&](float x, float y, rgb c) {
        c = mix(c, rgb{0, 0, 0.05f}, 0.7f * line.coverage(x - 1, y - 1));
        return mix(c, colour, line.coverage(x, y));
    });
}

// ---------------------------------------------------------------- writing

static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Averages the canvas down to the picture and rounds each component to the
// 6 bits the colour registers keep.
static void shrink(std::vector<GifByteType>& r, std::vector<GifByteType>& g,
                   std::vector<GifByteType>& b) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgb sum{0, 0, 0};
            for (int sy = 0; sy < zoom; ++sy)
                for (int sx = 0; sx < zoom; ++sx)
                    sum = sum + canvas[(y * zoom + sy) * canvas_width + x * zoom + sx];
            sum = sum * (1.0f / (zoom * zoom));
            // An ordered dither of about one step of the colour reduction keeps
            // the glow smooth instead of banded.
            float dither = (static_cast<float>(bayer[y % 4][x % 4]) - 7.5f) / 16 * (8.0f / 255);
            auto level = [dither](float v) {
                return static_cast<GifByteType>(4 * std::lround(clamp01(v + dither) * 63));
            };
            r[y * width + x] = level(sum.r);
            g[y * width + x] = level(sum.g);
            b[y * width + x] = level(sum.b);
        }
}

static bool write_picture(const char* path) {
    std::vector<GifByteType> r(width * height), g(width * height), b(width * height);
    shrink(r, g, b);
    int colours = 256;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    std::vector<GifByteType> pixels(width * height);
    if (!map || GifQuantizeBuffer(width, height, &colours, r.data(), g.data(), b.data(),
                                  pixels.data(), map->Colors) == GIF_ERROR)
        return false;
    // The table always holds 256 entries; the quantizer may use fewer.
    for (int i = colours; i < 256; ++i) map->Colors[i] = {0, 0, 0};
    map->ColorCount = 256;
    map->BitsPerPixel = 8;

    int error = 0;
    GifFileType* gif = EGifOpenFileName(path, false, &error);
    if (!gif) return false;
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
              EGifPutComment(gif, "Kolikkari - markat euroiksi") == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, true, nullptr) == GIF_OK;
    // Interlaced rows go out pass by pass: every 8th from 0, every 8th from 4,
    // every 4th from 2, every 2nd from 1.
    const int first_rows[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4 && ok; ++pass)
        for (int y = first_rows[pass]; y < height && ok; y += steps[pass])
            ok = EGifPutLine(gif, pixels.data() + y * width, width) == GIF_OK;
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    // The encoder creates the file for its owner alone; a picture is for all to read.
    return ok && chmod(path, 0644) == 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_title_picture OUTPUT.gif\n");
        return 2;
    }
    paint_sky();
    struct twinkle {
        float x, y, size;
    };
    for (twinkle t : {twinkle{18, 22, 5},
                      {300, 14, 6},
                      {282, 60, 4},
                      {34, 70, 3.5f},
                      {160, 196, 3},
                      {296, 176, 4.5f},
                      {12, 150, 3.5f}})
        paint_sparkle(t.x, t.y, t.size, 0.8f);
    paint_title();
    paint_swoosh();
    paint_coin({52, 108, 30, 1.0f, 0.0f, false});
    paint_coin({118, 108, 30, 0.55f, 0.3f, false});
    paint_coin({166, 108, 30, 0.12f, 0.65f, true});
    paint_coin({238, 108, 36, 1.0f, 1.0f, true});
    paint_sparkle(268, 80, 9, 1.0f);
    paint_sparkle(208, 136, 6, 0.9f);
    paint_arrow();
    paint_caption("Markat euroiksi!", 154, 1.5f, rgb{1, 1, 1});
    paint_caption("1 EUR = 5,94573 mk", 181, 1, rgb{1.0f, 0.86f, 0.45f});
    if (!write_picture(argv[1])) {
        std::fprintf(stderr, "make_title_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
