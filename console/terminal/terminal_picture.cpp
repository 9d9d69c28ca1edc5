// libchafa's symbols between the glyphs, and its sixel and kitty encoders.
#include "terminal_picture.h"

#include <algorithm>
#include <chafa.h>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <zlib.h>

#include "code_page.h"
#include "font.h"
#include "palette.h"
#include "picture_layout.h"
#include "picture_scaler.h"

// ---------------------------------------------------------------- glyphs

// The code of the glyph whose dots a cell holds, in one colour on colour 0;
// -1 for a cell that is no glyph. A blank cell is a space.
static int glyph_at(const screen_image& image, int cell_height, int row, int column, int* color) {
    uint8_t dots[16];
    int ink = -1;
    for (int r = 0; r < cell_height; ++r) {
        const uint8_t* p =
            &image.pixels[static_cast<size_t>(row * cell_height + r) * image.width + column * 8];
        uint8_t d = 0;
        for (int x = 0; x < 8; ++x) {
            if (!p[x]) continue;
            if (ink >= 0 && p[x] != ink) return -1;
            ink = p[x];
            d = static_cast<uint8_t>(d | 0x80 >> x);
        }
        dots[r] = d;
    }
    *color = ink < 0 ? 0 : ink;
    if (ink < 0) return ' ';
    // Printable ASCII first, then the upper half, then the control pictures,
    // as the screen is read back as text.
    static constexpr int ranges[][2] = {{0x21, 0x7F}, {0x80, 0x100}, {0x01, 0x20}, {0x7F, 0x80}};
    for (auto& range : ranges)
        for (int code = range[0]; code < range[1]; ++code) {
            const uint8_t* g = cell_height == 8 ? font_8x8[code] : font_8x16[code];
            if (std::memcmp(g, dots, static_cast<size_t>(cell_height)) == 0) return code;
        }
    return -1;
}

int lowest_drawn_row(const screen_image& image, int cell_height) {
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* p = &image.pixels[static_cast<size_t>(y) * image.width];
        for (int x = 0; x < image.width; ++x)
            if (p[x]) return y / cell_height;
    }
    return -1;
}

// ---------------------------------------------------------------- symbols

// The screen's dots in the colours the terminal has: libchafa then chooses
// the symbols for those very colours.
static std::vector<uint8_t> rgba_of(const screen_image& image, int first_y, int height,
                                    color_depth depth) {
    std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * height * 4);
    uint32_t colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = shown_color(rgb_of_dac(image.palette, i), depth);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t c = colors[image.pixels[static_cast<size_t>(first_y + y) * image.width + x]];
            uint8_t* out = &rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            out[0] = static_cast<uint8_t>(c >> 16);
            out[1] = static_cast<uint8_t>(c >> 8);
            out[2] = static_cast<uint8_t>(c);
            out[3] = 255;
        }
    return rgba;
}

// libchafa draws on the display thread alone, symbols and pictures alike:
// without it, it starts a pool of helper threads for every picture.
static void chafa_on_this_thread() {
    static bool once = [] {
        chafa_set_n_threads(1);
        return true;
    }();
    (void)once;
}

// One canvas of block symbols, kept while its size stays.
struct symbol_canvas {
    ChafaCanvas* canvas = nullptr;
    int columns = 0, rows = 0;
    color_depth depth = color_depth::direct;
    bool console_font = false;
    character_set characters = character_set::unicode;
    std::string codeset;
};
static symbol_canvas symbols;

// Symbols are chosen for the colours the terminal has: its 256-colour cube
// and greys, or its 16 colours, by perceived distance.
// On the Linux console only the block symbols its fonts have (the full
// block and two shades), in its 16 inks on 8 papers; on a terminal without
// colours, ASCII in two tones.
static ChafaCanvas* symbol_canvas_of(int columns, int rows, const terminal_kind& kind) {
    color_depth depth = kind.depth;
    if (symbols.canvas && symbols.columns == columns && symbols.rows == rows &&
        symbols.depth == depth && symbols.console_font == kind.console_font &&
        symbols.characters == kind.characters && symbols.codeset == kind.codeset)
        return symbols.canvas;
    if (symbols.canvas) chafa_canvas_unref(symbols.canvas);
    chafa_on_this_thread();
    ChafaSymbolMap* map = chafa_symbol_map_new();
    if (depth == color_depth::monochrome || kind.characters == character_set::ascii) {
        // ASCII shapes that read as filled, lines and edges (all of ASCII
        // made the progress bar's frame "~~~~TTTT").
        for (gunichar c : {U' ', U'#', U'=', U'-', U'_', U'|'})
            chafa_symbol_map_add_by_range(map, c, c);
    } else if (kind.console_font || kind.characters == character_set::locale_bytes) {
        // Of the blocks, those the font or the one-byte set has (ISO-8859-1
        // has none: coloured blanks, each cell in its colour).
        for (gunichar c : {U' ', U'█', U'▀', U'▄', U'▌', U'▐', U'░', U'▒', U'▓'})
            if (c == U' ' || characters_have(c)) chafa_symbol_map_add_by_range(map, c, c);
    } else {
        chafa_symbol_map_add_by_tags(
            map, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    }
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(
        config, depth == color_depth::direct         ? CHAFA_CANVAS_MODE_TRUECOLOR
                : depth == color_depth::indexed_256  ? CHAFA_CANVAS_MODE_INDEXED_240
                : depth == color_depth::console_16_8 ? CHAFA_CANVAS_MODE_INDEXED_16_8
                                                     : CHAFA_CANVAS_MODE_INDEXED_16);
    chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_DIN99D);
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_symbol_map(config, map);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    symbols.canvas = chafa_canvas_new(config);
    symbols.columns = columns;
    symbols.rows = rows;
    symbols.depth = depth;
    symbols.console_font = kind.console_font;
    symbols.characters = kind.characters;
    symbols.codeset = kind.codeset;
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(map);
    return symbols.canvas;
}

// The glyph a cell is shown as, or -1 for symbols: a glyph the console's
// font lacks, or a block a one-byte set lacks, is drawn as symbols (a
// VT100's stand-ins are ASCII art).
static int shown_glyph(const screen_image& image, int cell_height, int row, int column,
                       const terminal_kind& kind, int* color) {
    int code = glyph_at(image, cell_height, row, column, color);
    char32_t u = code >= 0 ? cp437_to_unicode(static_cast<uint8_t>(code)) : 0;
    if (code >= 0 && !characters_have(u) &&
        (kind.console_font ||
         (kind.characters == character_set::locale_bytes && u >= 0x2580 && u < 0x25A0)))
        return -1;
    return code;
}

bool text_only_row(const screen_image& image, video_mode mode, int row, const terminal_kind& kind) {
    mode_geometry g = geometry_of(mode);
    for (int column = 0; column < g.columns; ++column) {
        int color = 0;
        if (shown_glyph(image, g.cell_height, row, column, kind, &color) < 0) return false;
    }
    return true;
}

void compose_graphics_mode(const screen_image& image, video_mode mode, const screen_layout& layout,
                           const std::vector<bool>& rows_wanted, const terminal_kind& kind,
                           terminal_grid& grid) {
    color_depth depth = kind.depth;
    mode_geometry g = geometry_of(mode);
    int columns = g.columns * layout.cell_width;
    for (int r = 0; r < layout.shown_rows; ++r) {
        if (!rows_wanted[r]) continue;
        int row = layout.first_row + r;
        // Symbols are chosen cell by cell: one row's canvas is enough.
        ChafaCanvas* canvas = nullptr;
        for (int column = 0; column < g.columns; ++column) {
            int color = 0;
            int code = shown_glyph(image, g.cell_height, row, column, kind, &color);
            int x = layout.left + column * layout.cell_width;
            if (code >= 0) {
                for (int k = 0; k < layout.cell_width; ++k) {
                    terminal_cell& out = grid.at(layout.top + r, x + k);
                    out.character = k == 0 ? cp437_to_unicode(static_cast<uint8_t>(code)) : U' ';
                    out.ink = rgb_of_dac(image.palette, color);
                    out.paper = rgb_of_dac(image.palette, 0);
                }
                continue;
            }
            if (!canvas) {
                canvas = symbol_canvas_of(columns, 1, kind);
                std::vector<uint8_t> rgba =
                    rgba_of(image, row * g.cell_height, g.cell_height, depth);
                chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                             image.width, g.cell_height, image.width * 4);
            }
            for (int k = 0; k < layout.cell_width; ++k) {
                int cx = column * layout.cell_width + k;
                gint ink = 0, paper = 0;
                chafa_canvas_get_colors_at(canvas, cx, 0, &ink, &paper);
                terminal_cell& out = grid.at(layout.top + r, x + k);
                out.character = chafa_canvas_get_char_at(canvas, cx, 0);
                // 0xRRGGBB in every mode: in the indexed ones, the colour of
                // the terminal's own it chose, which the sequences map back.
                out.ink = ink < 0 ? 0 : static_cast<uint32_t>(ink);
                out.paper = paper < 0 ? 0 : static_cast<uint32_t>(paper);
            }
        }
    }
}

std::vector<bool> changed_text_rows(const screen_image* before, const screen_image& now,
                                    const screen_layout& layout, int cell_height) {
    std::vector<bool> rows(static_cast<size_t>(layout.shown_rows), true);
    if (!before || before->width != now.width || before->height != now.height ||
        std::memcmp(before->palette, now.palette, sizeof now.palette) != 0)
        return rows;
    for (int r = 0; r < layout.shown_rows; ++r) {
        size_t from = static_cast<size_t>((layout.first_row + r) * cell_height) * now.width;
        size_t count = static_cast<size_t>(cell_height) * now.width;
        rows[r] = std::memcmp(&before->pixels[from], &now.pixels[from], count) != 0;
    }
    return rows;
}

// ---------------------------------------------------------------- pictures

picture_place place_picture(int columns, int rows, int cell_width, int cell_height) {
    picture_place place;
    place.cell_width = cell_width;
    place.cell_height = cell_height;
    int usable_rows = rows - 1;
    if (cell_width <= 0 || cell_height <= 0 || usable_rows < 1) return place;
    // The widest picture whose 4:3 height in whole rows still fits, and
    // whose dots stay within what is worth sending a frame.
    for (int w = columns; w >= 1; --w) {
        int height = w * cell_width * 3 / 4;
        int h = (height + cell_height / 2) / cell_height;
        if (h >= 1 && h <= usable_rows && h % sixel_row_step(cell_height) == 0 &&
            w * cell_width <= most_picture_width && h * cell_height <= most_picture_height) {
            place.columns = w;
            place.rows = h;
            break;
        }
    }
    if (place.columns < 8) return place;
    place.fits = true;
    place.left = (columns - place.columns) / 2;
    place.top = (usable_rows - place.rows) / 2;
    return place;
}

// The picture in the place by the window's sharp rule: whole factors where
// they fit, else the whole-factor enlargement smoothed to the size; black
// around it. Kept while the place and the screen's size stay.
struct picture_scaling {
    int width = 0, height = 0; // the place, in dots
    int source_width = 0, source_height = 0;
    picture_layout layout{};
    picture_scaler scaler;
};
static picture_scaling scaling;

static picture_scaling& scaling_of(const screen_image& image, const picture_place& place) {
    int width = place.columns * place.cell_width, height = place.rows * place.cell_height;
    if (scaling.width != width || scaling.height != height || scaling.source_width != image.width ||
        scaling.source_height != image.height) {
        scaling.width = width;
        scaling.height = height;
        scaling.source_width = image.width;
        scaling.source_height = image.height;
        scaling.layout = layout_picture(width, height, image.width, image.height, false);
        set_scaler(scaling.scaler, image.width, image.height, scaling.layout.width,
                   scaling.layout.height, scaling.layout.scale_x, scaling.layout.scale_y);
    }
    return scaling;
}

// The picture's rows (within the layout) that dot rows first to last of the
// place show; false when they are all border.
static bool picture_rows_of(const picture_scaling& s, int first, int last, int* top, int* bottom) {
    *top = std::max(first - s.layout.y, 0);
    *bottom = std::min(last - s.layout.y, s.layout.height - 1);
    return *top <= *bottom;
}

std::vector<bool> changed_picture_rows(const screen_image* before, const screen_image& now,
                                       const picture_place& place) {
    std::vector<bool> rows(static_cast<size_t>(place.rows), true);
    if (!before || before->width != now.width || before->height != now.height ||
        std::memcmp(before->palette, now.palette, sizeof now.palette) != 0)
        return rows;
    const picture_scaling& s = scaling_of(now, place);
    for (int r = 0; r < place.rows; ++r) {
        int top, bottom;
        rows[r] = false;
        if (!picture_rows_of(s, r * place.cell_height, (r + 1) * place.cell_height - 1, &top,
                             &bottom))
            continue;
        // The source rows those picture rows are made of, smoothing's neighbours too.
        int first = s.scaler.y.first[static_cast<size_t>(top)];
        int last = s.scaler.y.second[static_cast<size_t>(bottom)];
        size_t from = static_cast<size_t>(first) * now.width;
        size_t count = static_cast<size_t>(last - first + 1) * now.width;
        rows[r] = std::memcmp(&before->pixels[from], &now.pixels[from], count) != 0;
    }
    return rows;
}

// ---------------------------------------------------------------- sixels

// 0xRRGGBB as the colour a sixel register can hold: each component a
// percentage, packed as the colour was.
static uint32_t sixel_color_of(uint32_t c) {
    auto percent = [](uint32_t component) { return (component * 100 + 127) / 255; };
    return percent(c >> 16 & 255) << 16 | percent(c >> 8 & 255) << 8 | percent(c & 255);
}

// Registers a sixel image may use: 256 on today's sixel terminals; a VT340
// (xterm -ti vt340) has 16, so a screen of at most 16 colours keeps to 16.
constexpr size_t sixel_registers = 256;
constexpr size_t vt340_registers = 16;

// The band's sixel colours as registers, at most 256: black first where the
// picture has a border, the screen's own colours (own, sorted) each its own
// register, in the order first met; then the blends of smoothing, the most
// used first, while registers last; a colour beyond them takes the nearest
// register. dots become register numbers.
static std::vector<uint32_t> registers_of(const std::vector<uint32_t>& rgb,
                                          const std::vector<uint32_t>& own, bool black_first,
                                          std::vector<uint16_t>& dots) {
    std::unordered_map<uint32_t, uint32_t> uses;
    uses.reserve(own.size() * 4);
    uint32_t last = 0xFFFFFFFFu;
    uint32_t* count = nullptr;
    for (uint32_t c : rgb) {
        if (c != last) {
            count = &uses[c];
            last = c;
        }
        ++*count;
    }
    std::unordered_map<uint32_t, uint16_t> register_of;
    register_of.reserve(uses.size());
    std::vector<uint32_t> registers;
    if (black_first) {
        // The black around the picture, whatever else must share.
        register_of[0] = 0;
        registers.push_back(0);
    }
    for (uint32_t c : rgb)
        if (registers.size() < sixel_registers && !register_of.count(c) &&
            std::binary_search(own.begin(), own.end(), c)) {
            register_of[c] = static_cast<uint16_t>(registers.size());
            registers.push_back(c);
        }
    std::vector<std::pair<uint32_t, uint32_t>> blends; // uses, colour
    for (auto& [c, n] : uses)
        if (!register_of.count(c)) blends.emplace_back(n, c);
    std::sort(blends.begin(), blends.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    size_t budget = registers.size() <= vt340_registers ? vt340_registers : sixel_registers;
    size_t taken = 0;
    for (; taken < blends.size() && registers.size() < budget; ++taken) {
        register_of[blends[taken].second] = static_cast<uint16_t>(registers.size());
        registers.push_back(blends[taken].second);
    }
    auto part = [](uint32_t c, int shift) { return static_cast<int>(c >> shift & 255); };
    for (size_t i = taken; i < blends.size(); ++i) {
        uint32_t c = blends[i].second;
        size_t best = 0;
        int best_distance = -1;
        for (size_t k = 0; k < registers.size(); ++k) {
            int distance = 0;
            for (int shift : {16, 8, 0}) {
                int d = part(c, shift) - part(registers[k], shift);
                distance += d * d;
            }
            if (best_distance < 0 || distance < best_distance) {
                best = k;
                best_distance = distance;
            }
        }
        register_of[c] = static_cast<uint16_t>(best);
    }
    dots.resize(rgb.size());
    last = 0xFFFFFFFFu;
    uint16_t number = 0;
    for (size_t i = 0; i < rgb.size(); ++i) {
        if (rgb[i] != last) {
            last = rgb[i];
            number = register_of[last];
        }
        dots[i] = number;
    }
    return registers;
}

// Register-numbered dots as one sixel image (registers in sixel colours), transparent where no bit
// is set (so rows below the last strip are never painted), runs as repeats.
static void append_sixel(const std::vector<uint16_t>& dots, int width, int height,
                         const std::vector<uint32_t>& registers, std::string& out) {
    char s[64];
    std::snprintf(s, sizeof s, "\x1bP0;1;0q\"1;1;%d;%d", width, height);
    out += s;
    for (size_t k = 0; k < registers.size(); ++k) {
        uint32_t c = registers[k];
        std::snprintf(s, sizeof s, "#%zu;2;%u;%u;%u", k, c >> 16 & 255, c >> 8 & 255, c & 255);
        out += s;
    }
    std::vector<uint8_t> bits(static_cast<size_t>(width));
    std::vector<bool> used(registers.size());
    for (int top = 0; top < height; top += 6) {
        int strip = std::min(6, height - top);
        std::fill(used.begin(), used.end(), false);
        for (int y = 0; y < strip; ++y)
            for (int x = 0; x < width; ++x)
                used[dots[static_cast<size_t>(top + y) * width + x]] = true;
        bool first = true;
        for (size_t c = 0; c < registers.size(); ++c) {
            if (!used[c]) continue;
            std::fill(bits.begin(), bits.end(), 0);
            for (int y = 0; y < strip; ++y) {
                const uint16_t* row = &dots[static_cast<size_t>(top + y) * width];
                for (int x = 0; x < width; ++x)
                    if (row[x] == c) bits[x] = static_cast<uint8_t>(bits[x] | 1 << y);
            }
            if (!first) out += '$';
            first = false;
            std::snprintf(s, sizeof s, "#%zu", c);
            out += s;
            // Trailing empty columns are left out: the next colour starts anew.
            int end = width;
            while (end > 0 && bits[end - 1] == 0) --end;
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && bits[x + run] == bits[x]) ++run;
                char sixel = static_cast<char>(63 + bits[x]);
                if (run > 3) {
                    std::snprintf(s, sizeof s, "!%d%c", run, sixel);
                    out += s;
                } else {
                    out.append(static_cast<size_t>(run), sixel);
                }
                x += run;
            }
        }
        if (top + 6 < height) out += '-';
    }
    out += "\x1b\\";
}

// ---------------------------------------------------------------- kitty

static void append_base64(const uint8_t* data, size_t size, std::string& out) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < size; i += 3) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < size) v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < size) v |= data[i + 2];
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < size ? digits[v >> 6 & 63] : '=';
        out += i + 2 < size ? digits[v & 63] : '=';
    }
}

// 0xRRGGBB dots as one kitty image over columns x rows cells: 24-bit colour,
// compressed, in chunks of the size the protocol allows; no answer asked
// for, and the cursor left where it was.
static void append_kitty(const std::vector<uint32_t>& dots, int width, int height, int columns,
                         int rows, std::string& out) {
    std::vector<uint8_t> rgb(dots.size() * 3);
    for (size_t i = 0; i < dots.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(dots[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(dots[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(dots[i]);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()),
                  Z_BEST_SPEED) != Z_OK)
        return;
    std::string data;
    append_base64(packed.data(), packed_size, data);
    constexpr size_t chunk = 4096;
    for (size_t at = 0; at < data.size(); at += chunk) {
        bool more = at + chunk < data.size();
        char s[128];
        if (at == 0)
            std::snprintf(s, sizeof s, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,c=%d,r=%d,q=2,C=1,m=%d;",
                          width, height, columns, rows, more ? 1 : 0);
        else
            std::snprintf(s, sizeof s, "\x1b_Gm=%d;", more ? 1 : 0);
        out += s;
        out.append(data, at, chunk);
        out += "\x1b\\";
    }
}

// Cell rows first to last of the place as one image at their place: the
// picture scaled by the sharp rule, black around it.
static void append_band(const screen_image& image, const picture_place& place,
                        picture_protocol protocol, int first, int last, std::string& out) {
    picture_scaling& s = scaling_of(image, place);
    forget_rows(s.scaler); // its rows are of the last band's screen
    const picture_layout& layout = s.layout;
    int width = place.columns * place.cell_width;
    int band_top = first * place.cell_height;
    int band_height = (last - first + 1) * place.cell_height;
    std::vector<uint32_t> dots(static_cast<size_t>(width) * band_height, 0);
    uint32_t colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = rgb_of_dac(image.palette, i);
    int top, bottom;
    bool border = layout.x > 0 || layout.width < width;
    std::vector<uint32_t> own;
    if (picture_rows_of(s, band_top, band_top + band_height - 1, &top, &bottom)) {
        border = border || top - band_top + layout.y > 0 ||
                 bottom + layout.y < band_top + band_height - 1;
        uint32_t* at = &dots[static_cast<size_t>(top + layout.y - band_top) * width + layout.x];
        scale_rows(s.scaler, image.pixels.data(), colors, top, bottom - top + 1, at,
                   static_cast<size_t>(width));
        if (protocol == picture_protocol::sixel) {
            bool used[256] = {};
            int from = s.scaler.y.first[static_cast<size_t>(top)];
            int to = s.scaler.y.second[static_cast<size_t>(bottom)];
            for (size_t i = static_cast<size_t>(from) * image.width;
                 i < static_cast<size_t>(to + 1) * image.width; ++i)
                used[image.pixels[i]] = true;
            for (int i = 0; i < 256; ++i)
                if (used[i]) own.push_back(colors[i]);
        }
    } else {
        border = true;
    }
    append_move(out, place.top + first, place.left);
    if (protocol == picture_protocol::sixel) {
        if (border) own.push_back(0);
        for (uint32_t& c : own) c = sixel_color_of(c);
        uint32_t from = 0, to = sixel_color_of(0);
        for (uint32_t& c : dots) {
            if (c != from) {
                from = c;
                to = sixel_color_of(c);
            }
            c = to;
        }
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        std::vector<uint16_t> numbers;
        std::vector<uint32_t> registers = registers_of(dots, own, border, numbers);
        append_sixel(numbers, width, band_height, registers, out);
    } else {
        append_kitty(dots, width, band_height, place.columns, last - first + 1, out);
    }
}

int sixel_row_step(int cell_height) {
    return cell_height <= 0 ? 1 : 6 / std::gcd(cell_height, 6);
}

void append_picture_rows(const screen_image& image, const picture_place& place,
                         picture_protocol protocol, const std::vector<bool>& rows,
                         std::string& out) {
    // Sixel bands start and end on the sixels' 6-dot rows: a band of whole
    // cells whose height is no multiple of 6 leaves rows of its last strip to
    // the terminal, which some paint in their background.
    int step = protocol == picture_protocol::sixel ? sixel_row_step(place.cell_height) : 1;
    for (int r = 0; r < place.rows;) {
        if (!rows[r]) {
            ++r;
            continue;
        }
        int first = r / step * step;
        int last = r;
        while (last + 1 < place.rows && rows[last + 1]) ++last;
        last = std::min(place.rows, (last / step + 1) * step) - 1;
        append_band(image, place, protocol, first, last, out);
        r = last + 1;
    }
}
