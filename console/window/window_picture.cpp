#include "window_picture.h"

#include <algorithm>
#include <cstring>

#include "palette.h"

// The text-mode cursor: an underline on lines 13 and 14 of the 16.
constexpr int cursor_top_line = 13;
constexpr int cursor_bottom_line = 14;

cursor_look look_at_cursor(const machine& m, bool text_mode, uint64_t now_ms) {
    // Each field once: a second read could see a later value than the check did.
    int row = m.cursor_row, column = m.cursor_column;
    bool visible = m.cursor_visible;
    cursor_look look;
    look.on = text_mode && visible && row >= 1 && row <= text_rows && column >= 1 &&
              column <= text_columns && (now_ms / cursor_blink_ms) % 2 == 0;
    if (look.on) {
        look.row = row;
        look.column = column;
    }
    return look;
}

bool frame_wanted(window_picture& p, const machine& m, uint64_t now_ms) {
    if (p.redraw_needed || m.change_count.load(std::memory_order_acquire) != p.shown_change)
        return true;
    // Unchanged since the last frame, so its mode is the machine's: the mode
    // byte itself is the program's to change at any moment.
    bool text_shown = p.image.width == text_columns * text_cell_width &&
                      p.image.height == text_rows * text_cell_height;
    cursor_look cursor = look_at_cursor(m, text_shown, now_ms);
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

// Rows of the picture made at a time, to bound the buffer.
constexpr int band_rows = 64;

// The picture's pixels go to a texture of its size (a renderer) or straight
// into the window's surface (none): false when that cannot be made. With the
// surface, *fresh tells that it is new and wants the black around the picture.
static bool fit_target(window_picture& p, bool* fresh) {
    *fresh = false;
    const picture_layout& l = p.layout;
    if (!p.renderer) {
        SDL_Surface* surface = SDL_GetWindowSurface(p.window);
        if (!surface) return false;
        if (surface != p.surface || surface->w != p.target_width || surface->h != p.target_height) {
            p.surface = surface;
            p.target_width = surface->w;
            p.target_height = surface->h;
            *fresh = true;
        }
        return true;
    }
    if (p.texture && p.target_width == l.width && p.target_height == l.height) return true;
    if (p.texture) SDL_DestroyTexture(p.texture);
    p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  l.width, l.height);
    p.target_width = p.texture ? l.width : 0;
    p.target_height = p.texture ? l.height : 0;
    if (!p.texture) return false;
    SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_NONE);
    *fresh = true;
    return true;
}

// Makes picture rows top to bottom from the image and writes them out.
static bool write_rows(window_picture& p, int top, int bottom) {
    const screen_image& image = p.image;
    uint32_t colors[dac_entries];
    for (int i = 0; i < dac_entries; ++i) colors[i] = rgb_of_dac(image.palette, i);
    forget_rows(p.scaler);
    const picture_layout& l = p.layout;
    size_t width = static_cast<size_t>(l.width);
    p.band.resize(width * band_rows);
    if (p.surface && SDL_MUSTLOCK(p.surface) && SDL_LockSurface(p.surface) != 0) return false;
    bool written = true;
    for (int y = top; y <= bottom && written; y += band_rows) {
        int count = std::min(band_rows, bottom - y + 1);
        scale_rows(p.scaler, image.pixels.data(), colors, y, count, p.band.data(), width);
        draw_note_rows(p.note_shown, y, count, p.band.data(), width);
        int pitch = l.width * 4;
        if (p.surface) {
            uint8_t* out = static_cast<uint8_t*>(p.surface->pixels) +
                           static_cast<ptrdiff_t>(l.y + y) * p.surface->pitch +
                           static_cast<ptrdiff_t>(l.x) * p.surface->format->BytesPerPixel;
            written =
                SDL_ConvertPixels(l.width, count, SDL_PIXELFORMAT_RGB888, p.band.data(), pitch,
                                  p.surface->format->format, out, p.surface->pitch) == 0;
        } else {
            SDL_Rect rows{0, y, l.width, count};
            written = SDL_UpdateTexture(p.texture, &rows, p.band.data(), pitch) == 0;
        }
    }
    if (p.surface && SDL_MUSTLOCK(p.surface)) SDL_UnlockSurface(p.surface);
    return written;
}

// The picture as shown, for a screenshot; empty when it cannot be read.
static void read_back(window_picture& p, seen_picture* seen) {
    const picture_layout& l = p.layout;
    seen->width = l.width;
    seen->height = l.height;
    seen->rgb.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height) * 3);
    SDL_Rect target{l.x, l.y, l.width, l.height};
    bool read;
    if (p.surface) {
        const uint8_t* in = static_cast<const uint8_t*>(p.surface->pixels) +
                            static_cast<ptrdiff_t>(l.y) * p.surface->pitch +
                            static_cast<ptrdiff_t>(l.x) * p.surface->format->BytesPerPixel;
        read = SDL_ConvertPixels(l.width, l.height, p.surface->format->format, in, p.surface->pitch,
                                 SDL_PIXELFORMAT_RGB24, seen->rgb.data(), l.width * 3) == 0;
    } else {
        read = SDL_RenderReadPixels(p.renderer, &target, SDL_PIXELFORMAT_RGB24, seen->rgb.data(),
                                    l.width * 3) == 0;
    }
    if (!read) seen->rgb.clear();
}

bool draw_frame(window_picture& p, const machine& m, uint64_t now_ms, seen_picture* seen) {
    // m is a snapshot: its counter is the one its screen belongs to.
    uint32_t change = m.change_count.load(std::memory_order_acquire);
    render_screen(m, p.next);
    cursor_look cursor = look_at_cursor(m, m.mode == video_mode::text, now_ms);
    if (cursor.on) draw_cursor(p.next, m, cursor);

    int width = 0, height = 0;
    if (p.renderer) {
        if (SDL_GetRendererOutputSize(p.renderer, &width, &height) != 0) return false;
    } else {
        SDL_GetWindowSizeInPixels(p.window, &width, &height);
    }
    picture_layout layout = layout_picture(width, height, p.next.width, p.next.height, p.smooth);
    if (layout.x != p.layout.x || layout.y != p.layout.y || layout.width != p.layout.width ||
        layout.height != p.layout.height || layout.scale_x != p.layout.scale_x ||
        layout.scale_y != p.layout.scale_y || p.next.width != p.scaler.source_width ||
        p.next.height != p.scaler.source_height) {
        p.layout = layout;
        set_scaler(p.scaler, p.next.width, p.next.height, layout.width, layout.height,
                   layout.scale_x, layout.scale_y);
        p.full_upload = true;
    }
    // The note goes over the picture's rows as they go out: a note that
    // comes, goes or moves wants them all again.
    picture_note note = seen ? picture_note{} : place_note(p.note, layout.width, layout.height);
    if (note.glyphs != p.note_shown.glyphs || note.x != p.note_shown.x ||
        note.y != p.note_shown.y || note.scale != p.note_shown.scale)
        p.full_upload = true;
    p.note_shown = note;
    int first, last;
    changed_rows(p, &first, &last);
    // A program may write the same dots again many times a tick: when nothing
    // changed, the window already shows it.
    bool same = first > last && !p.redraw_needed && !seen && cursor.on == p.shown_cursor.on &&
                cursor.row == p.shown_cursor.row && cursor.column == p.shown_cursor.column;
    if (same) {
        p.shown_change = change;
        return false;
    }
    std::swap(p.image, p.next);
    bool fresh;
    // What the target holds is out of step until the rows are written.
    p.full_upload = true;
    if (!fit_target(p, &fresh)) return false;
    bool whole = fresh || (first == 0 && last == p.image.height - 1);
    if (fresh) {
        first = 0;
        last = p.image.height - 1;
        if (p.surface) SDL_FillRect(p.surface, nullptr, SDL_MapRGB(p.surface->format, 0, 0, 0));
    }
    int top = 0, bottom = -1;
    if (first <= last) rows_using(p.scaler, first, last, &top, &bottom);
    if (top <= bottom && !write_rows(p, top, bottom)) return false;
    p.full_upload = false;

    if (p.surface) {
        if (seen) read_back(p, seen);
        SDL_Rect rows{layout.x, layout.y + top, layout.width, bottom - top + 1};
        if (whole || p.redraw_needed || top > bottom)
            SDL_UpdateWindowSurface(p.window);
        else
            SDL_UpdateWindowSurfaceRects(p.window, &rows, 1);
    } else {
        SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
        // The black around the picture; the picture itself is opaque.
        if (target.w != width || target.h != height) {
            SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
            SDL_RenderClear(p.renderer);
        }
        SDL_RenderCopy(p.renderer, p.texture, nullptr, &target);
        if (seen) read_back(p, seen);
        SDL_RenderPresent(p.renderer);
    }

    p.redraw_needed = false;
    p.shown_change = change;
    p.shown_cursor = cursor;
    return true;
}

void clear_picture(window_picture& p) {
    if (p.renderer) {
        SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
        SDL_RenderClear(p.renderer);
        SDL_RenderPresent(p.renderer);
        return;
    }
    bool fresh;
    if (!fit_target(p, &fresh)) return;
    SDL_FillRect(p.surface, nullptr, SDL_MapRGB(p.surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(p.window);
}

void close_picture(window_picture& p) {
    if (p.texture) SDL_DestroyTexture(p.texture);
    if (p.renderer) SDL_DestroyRenderer(p.renderer);
    p.texture = nullptr;
    p.renderer = nullptr;
    p.surface = nullptr;
    p.target_width = p.target_height = 0;
    p.full_upload = true;
}
