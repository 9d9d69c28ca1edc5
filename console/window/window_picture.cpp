#include "window_picture.h"

#include <algorithm>
#include <cstring>

#include "palette.h"

// The text-mode cursor: an underline on lines 13 and 14 of the 16.
constexpr int cursor_top_line = 13;
constexpr int cursor_bottom_line = 14;

cursor_look look_at_cursor(const machine& m, uint64_t now_ms) {
    // Each field once: a second read could see a later value than the check did.
    int row = m.cursor_row, column = m.cursor_column;
    bool visible = m.cursor_visible;
    cursor_look look;
    look.on = m.mode == video_mode::text && visible && row >= 1 && row <= text_rows &&
              column >= 1 && column <= text_columns && (now_ms / cursor_blink_ms) % 2 == 0;
    if (look.on) {
        look.row = row;
        look.column = column;
    }
    return look;
}

bool frame_wanted(window_picture& p, const machine& m, uint64_t now_ms) {
    if (p.redraw_needed || m.change_count.load(std::memory_order_acquire) != p.shown_change)
        return true;
    cursor_look cursor = look_at_cursor(m, now_ms);
    return cursor.on != p.shown_cursor.on ||
           (cursor.on &&
            (cursor.row != p.shown_cursor.row || cursor.column != p.shown_cursor.column));
}

static void draw_cursor(screen_image& image, const machine& m, const cursor_look& cursor) {
    int row = cursor.row - 1, column = cursor.column - 1;
    uint8_t ink = m.text_cells[row][column][1] & 15;
    for (int line = cursor_top_line; line <= cursor_bottom_line; ++line) {
        uint8_t* out = &image.pixels[static_cast<size_t>(
            (row * text_cell_height + line) * image.width + column * text_cell_width)];
        std::memset(out, ink, text_cell_width);
    }
}

// False when the texture cannot be made; the frame is then skipped.
static bool fit_texture(window_picture& p) {
    int width = p.image.width * p.layout.scale_x, height = p.image.height * p.layout.scale_y;
    if (p.texture && p.texture_width == width && p.texture_height == height) return true;
    if (p.texture) SDL_DestroyTexture(p.texture);
    p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    p.texture_width = p.texture ? width : 0;
    p.texture_height = p.texture ? height : 0;
    p.full_upload = true;
    if (p.texture) SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_NONE);
    return p.texture != nullptr;
}

// The first and last rows where next differs from what the texture holds;
// first > last when none does.
static void changed_rows(const window_picture& p, int* first, int* last) {
    *first = 0;
    *last = p.next.height - 1;
    if (p.full_upload || p.next.width != p.image.width || p.next.height != p.image.height ||
        std::memcmp(p.next.palette, p.image.palette, sizeof p.next.palette) != 0)
        return;
    size_t width = static_cast<size_t>(p.next.width);
    const uint8_t* now = p.next.pixels.data();
    const uint8_t* before = p.image.pixels.data();
    while (*first <= *last &&
           std::memcmp(now + *first * width, before + *first * width, width) == 0)
        ++*first;
    while (*last >= *first && std::memcmp(now + *last * width, before + *last * width, width) == 0)
        --*last;
}

// Converts rows first to last of the image to colours, each pixel enlarged by
// the layout's whole factors, and writes them into the texture.
static bool upload_rows(window_picture& p, int first, int last) {
    const screen_image& image = p.image;
    int sx = p.layout.scale_x, sy = p.layout.scale_y;
    uint32_t colors[dac_entries];
    for (int i = 0; i < dac_entries; ++i)
        colors[i] = static_cast<uint32_t>(widen_component(image.palette[i][0]) << 16 |
                                          widen_component(image.palette[i][1]) << 8 |
                                          widen_component(image.palette[i][2]));
    SDL_Rect rows{0, first * sy, p.texture_width, (last - first + 1) * sy};
    void* pixels;
    int pitch;
    if (SDL_LockTexture(p.texture, &rows, &pixels, &pitch) != 0) return false;
    size_t row_bytes = static_cast<size_t>(p.texture_width) * sizeof(uint32_t);
    for (int y = first; y <= last; ++y) {
        uint8_t* out = static_cast<uint8_t*>(pixels) +
                       static_cast<size_t>((y - first) * sy) * static_cast<size_t>(pitch);
        uint32_t* row = reinterpret_cast<uint32_t*>(out);
        const uint8_t* in =
            &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)];
        if (sx == 1) {
            for (int x = 0; x < image.width; ++x) row[x] = colors[in[x]];
        } else {
            for (int x = 0; x < image.width; ++x) std::fill_n(row + x * sx, sx, colors[in[x]]);
        }
        for (int copy = 1; copy < sy; ++copy)
            std::memcpy(out + static_cast<size_t>(copy) * static_cast<size_t>(pitch), out,
                        row_bytes);
    }
    SDL_UnlockTexture(p.texture);
    return true;
}

void draw_frame(window_picture& p, const machine& m, uint64_t now_ms, seen_picture* seen) {
    // Read the counter first: a change made while the screen is copied moves it again.
    uint32_t change = m.change_count.load(std::memory_order_acquire);
    render_screen(m, p.next);
    cursor_look cursor = look_at_cursor(m, now_ms);
    if (cursor.on) draw_cursor(p.next, m, cursor);

    int width, height;
    if (SDL_GetRendererOutputSize(p.renderer, &width, &height) != 0) return;
    picture_layout layout = layout_picture(width, height, p.next.width, p.next.height, p.smooth);
    if (layout.scale_x != p.layout.scale_x || layout.scale_y != p.layout.scale_y)
        p.full_upload = true;
    p.layout = layout;
    int first, last;
    changed_rows(p, &first, &last);
    std::swap(p.image, p.next);
    // What the texture holds is now out of step until the upload succeeds.
    p.full_upload = true;
    if (!fit_texture(p)) return;
    if (first <= last && !upload_rows(p, first, last)) return;
    p.full_upload = false;

    SDL_SetTextureScaleMode(p.texture, layout.exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
    SDL_RenderCopy(p.renderer, p.texture, nullptr, &target);
    if (seen) {
        seen->width = target.w;
        seen->height = target.h;
        seen->rgb.resize(static_cast<size_t>(target.w) * static_cast<size_t>(target.h) * 3);
        if (SDL_RenderReadPixels(p.renderer, &target, SDL_PIXELFORMAT_RGB24, seen->rgb.data(),
                                 target.w * 3) != 0)
            seen->rgb.clear();
    }
    SDL_RenderPresent(p.renderer);

    p.redraw_needed = false;
    p.shown_change = change;
    p.shown_cursor = cursor;
}

void close_picture(window_picture& p) {
    if (p.texture) SDL_DestroyTexture(p.texture);
    if (p.renderer) SDL_DestroyRenderer(p.renderer);
    p.texture = nullptr;
    p.renderer = nullptr;
    p.texture_width = p.texture_height = 0;
    p.full_upload = true;
}
