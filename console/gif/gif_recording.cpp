#include "gif_recording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "gif_lzw.h"
#include "palette.h"

constexpr size_t picture_pixels = static_cast<size_t>(recording_width) * recording_height;
static_assert(recording_width == text_columns * 8, "the text mode's cells are eight dots wide");
static_assert(recording_width * 3 == recording_height * 4, "the picture is 4:3");

constexpr size_t flush_bytes = 1 << 16;
// Packed fields: a table of 2^(7+1) entries, 8 bits of colour resolution.
constexpr uint8_t global_table_fields = 0x80 | 7 << 4 | 7;
constexpr uint8_t local_table_fields = 0x80 | 7;
// Disposal 1: a frame stays as the ground of the next.
constexpr uint8_t leave_in_place = 1 << 2;
constexpr uint8_t transparent_flag = 1;

// ---------------------------------------------------------------- the picture

// The source dot whose centre is nearest the centre of target dot i.
static int nearest(int i, int source, int target) {
    return static_cast<int>((2LL * i + 1) * source / (2LL * target));
}

void lay_out_screen(const screen_image& screen, uint8_t* picture) {
    int w = screen.width, h = screen.height;
    if (w <= 0 || h <= 0 ||
        screen.pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
        std::memset(picture, 0, picture_pixels);
        return;
    }
    bool text = w == text_columns * text_cell_width && h == text_rows * text_cell_height;
    int across[recording_width];
    for (int x = 0; x < recording_width; ++x)
        across[x] = text ? x / 8 * text_cell_width + x % 8 : nearest(x, w, recording_width);
    int last_row = -1;
    for (int y = 0; y < recording_height; ++y) {
        uint8_t* out = picture + static_cast<size_t>(y) * recording_width;
        int row = nearest(y, h, recording_height);
        if (row == last_row) {
            std::memcpy(out, out - recording_width, recording_width);
            continue;
        }
        last_row = row;
        const uint8_t* in = &screen.pixels[static_cast<size_t>(row) * static_cast<size_t>(w)];
        if (w == recording_width)
            std::memcpy(out, in, recording_width);
        else if (text)
            for (int cell = 0; cell < text_columns; ++cell)
                std::memcpy(out + cell * 8, in + cell * text_cell_width, 8);
        else
            for (int x = 0; x < recording_width; ++x) out[x] = in[across[x]];
    }
}

static void colors_of(const uint8_t (&palette)[256][3], uint32_t* colors) {
    for (int i = 0; i < 256; ++i) colors[i] = rgb_of_dac(palette, i);
}

// Whether two pictures show the same colour at every pixel.
static bool same_colors(const uint8_t* a, const uint32_t* a_colors, const uint8_t* b,
                        const uint32_t* b_colors) {
    if (std::memcmp(a_colors, b_colors, 256 * sizeof *a_colors) == 0)
        return std::memcmp(a, b, picture_pixels) == 0;
    for (size_t i = 0; i < picture_pixels; ++i)
        if (a_colors[a[i]] != b_colors[b[i]]) return false;
    return true;
}

// ---------------------------------------------------------------- bytes

static void put_byte(std::string& out, uint8_t b) {
    out.push_back(static_cast<char>(b));
}
static void put_16(std::string& out, uint32_t v) {
    put_byte(out, static_cast<uint8_t>(v));
    put_byte(out, static_cast<uint8_t>(v >> 8));
}
static void put_table(std::string& out, const uint32_t* colors) {
    for (int i = 0; i < 256; ++i) {
        put_byte(out, static_cast<uint8_t>(colors[i] >> 16));
        put_byte(out, static_cast<uint8_t>(colors[i] >> 8));
        put_byte(out, static_cast<uint8_t>(colors[i]));
    }
}

static void flush(gif_recording& r, bool all) {
    if (!r.file || (!all && r.bytes.size() < flush_bytes)) return;
    if (!r.bytes.empty() && r.error == 0 &&
        std::fwrite(r.bytes.data(), 1, r.bytes.size(), r.file) != r.bytes.size())
        r.error = errno ? errno : EIO;
    r.bytes.clear();
}

// The header, the colour table of the first screen and the loop (for ever).
static void write_header(gif_recording& r) {
    std::string& out = r.bytes;
    out += "GIF89a";
    put_16(out, recording_width);
    put_16(out, recording_height);
    put_byte(out, global_table_fields);
    put_byte(out, 0); // background: entry 0
    put_byte(out, 0); // no pixel aspect (the picture is square-dotted 4:3)
    std::memcpy(r.global_colors, r.pending_colors, sizeof r.global_colors);
    put_table(out, r.global_colors);
    out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    put_16(out, 0);
    put_byte(out, 0);
    r.header_written = true;
}

// The smallest LZW code size whose roots reach every value up to top.
static int code_size_for(int top) {
    int bits = 2;
    while ((1 << bits) <= top) ++bits;
    return bits;
}

// One frame: its control block, its descriptor, its table and its data.
struct frame_shape {
    int left, top, width, height;
    uint32_t delay;
    int transparent;              // the index, or -1
    const uint32_t* local_colors; // null: the global table
};

static void put_frame(std::string& out, const frame_shape& f, const uint8_t* values,
                      int top_value) {
    out += "\x21\xF9\x04";
    put_byte(out,
             static_cast<uint8_t>(leave_in_place | (f.transparent >= 0 ? transparent_flag : 0)));
    put_16(out, f.delay);
    put_byte(out, static_cast<uint8_t>(f.transparent >= 0 ? f.transparent : 0));
    put_byte(out, 0);
    put_byte(out, ',');
    put_16(out, static_cast<uint32_t>(f.left));
    put_16(out, static_cast<uint32_t>(f.top));
    put_16(out, static_cast<uint32_t>(f.width));
    put_16(out, static_cast<uint32_t>(f.height));
    put_byte(out, f.local_colors ? local_table_fields : 0);
    if (f.local_colors) put_table(out, f.local_colors);
    append_lzw_data(values, static_cast<size_t>(f.width) * static_cast<size_t>(f.height),
                    code_size_for(top_value), out);
}

// A frame that changes nothing: one transparent pixel, to hold the picture
// longer than one delay can.
static void write_still(gif_recording& r, uint32_t delay) {
    const uint8_t none = 0;
    put_frame(r.bytes, {0, 0, 1, 1, delay, 0, nullptr}, &none, 0);
    ++r.frames;
}

// What the GIF shows at pixel i; above every colour while it shows nothing.
static uint32_t shown_color(const gif_recording& r, size_t i) {
    return r.shown_any ? r.shown_colors[r.shown_pixels[i]] : 0x1000000;
}

// Each value of the rectangle in the table chosen (the global one when it
// holds every colour needed), and the transparent index where one is free;
// unchanged pixels are transparent only when transparent is asked for. True
// when some pixel of the rectangle is unchanged.
static bool make_candidate(const gif_recording& r, const frame_shape& rect, const int* global_of,
                           bool transparent, std::vector<uint8_t>& values, frame_shape* shape,
                           int* top_value) {
    const uint8_t* px = r.pending_pixels.data();
    const uint32_t* colors = r.pending_colors;
    bool used[256] = {}, keep[256] = {};
    for (int y = rect.top; y < rect.top + rect.height; ++y)
        for (int x = rect.left; x < rect.left + rect.width; ++x) {
            size_t i = static_cast<size_t>(y) * recording_width + static_cast<size_t>(x);
            (colors[px[i]] == shown_color(r, i) ? keep : used)[px[i]] = true;
        }
    if (!transparent)
        for (int k = 0; k < 256; ++k) used[k] = used[k] || keep[k];
    bool global = true;
    for (int k = 0; k < 256; ++k) global = global && (!used[k] || global_of[k] >= 0);
    bool taken[256] = {};
    *top_value = 0;
    for (int k = 0; k < 256; ++k)
        if (used[k]) {
            int v = global ? global_of[k] : k;
            taken[v] = true;
            *top_value = std::max(*top_value, v);
        }
    *shape = rect;
    shape->local_colors = global ? nullptr : colors;
    shape->transparent = -1;
    if (transparent) {
        for (int v = 0; v < 256 && shape->transparent < 0; ++v)
            if (!taken[v]) shape->transparent = v;
        if (shape->transparent < 0) return true; // every index is a colour here: no candidate
        *top_value = std::max(*top_value, shape->transparent);
    }
    values.resize(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
    uint8_t* out = values.data();
    for (int y = rect.top; y < rect.top + rect.height; ++y)
        for (int x = rect.left; x < rect.left + rect.width; ++x) {
            size_t i = static_cast<size_t>(y) * recording_width + static_cast<size_t>(x);
            int k = px[i];
            bool unchanged = colors[k] == shown_color(r, i);
            *out++ = static_cast<uint8_t>(transparent && unchanged ? shape->transparent
                                          : global                 ? global_of[k]
                                                                   : k);
        }
    return std::any_of(keep, keep + 256, [](bool k) { return k; });
}

// The pending screen as a frame shown for delay: only the rectangle whose
// colours changed, written opaque or with the unchanged pixels transparent,
// whichever is smaller.
static void write_frame(gif_recording& r, uint32_t delay) {
    const uint8_t* px = r.pending_pixels.data();
    const uint32_t* colors = r.pending_colors;
    int top = -1, bottom = -1, left = recording_width, right = -1;
    // With the colour table of the last frame the indices tell, a row at a
    // time; with another one each pixel's colour.
    bool same_table =
        r.shown_any && std::memcmp(colors, r.shown_colors, sizeof r.shown_colors) == 0;
    for (int y = 0; y < recording_height; ++y) {
        size_t start = static_cast<size_t>(y) * recording_width;
        const uint8_t* row = px + start;
        const uint8_t* seen = r.shown_pixels.data() + start;
        int first = 0, last = recording_width - 1;
        if (same_table) {
            if (std::memcmp(row, seen, recording_width) == 0) continue;
            while (row[first] == seen[first]) ++first;
            while (row[last] == seen[last]) --last;
        } else {
            while (first <= last && colors[row[first]] == shown_color(r, start + first)) ++first;
            if (first > last) continue;
            while (colors[row[last]] == shown_color(r, start + last)) --last;
        }
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return write_still(r, delay);
    // Where an entry differs from the global table, the global entry of the
    // same colour, if there is one.
    int global_of[256];
    for (int k = 0; k < 256; ++k) {
        global_of[k] = colors[k] == r.global_colors[k] ? k : -1;
        for (int g = 0; g < 256 && global_of[k] < 0; ++g)
            if (r.global_colors[g] == colors[k]) global_of[k] = g;
    }
    frame_shape rect{left, top, right - left + 1, bottom - top + 1, delay, -1, nullptr};
    std::vector<uint8_t> values;
    frame_shape opaque, clear;
    int opaque_top, clear_top;
    bool some_unchanged = make_candidate(r, rect, global_of, false, values, &opaque, &opaque_top);
    r.frame_a.clear();
    put_frame(r.frame_a, opaque, values.data(), opaque_top);
    if (some_unchanged) {
        make_candidate(r, rect, global_of, true, values, &clear, &clear_top);
        if (clear.transparent >= 0) {
            r.frame_b.clear();
            put_frame(r.frame_b, clear, values.data(), clear_top);
            if (r.frame_b.size() < r.frame_a.size()) r.frame_a.swap(r.frame_b);
        }
    }
    r.bytes += r.frame_a;
    // Every pixel now shows its colour in this screen: outside the rectangle
    // it did already.
    std::memcpy(r.shown_pixels.data(), px, picture_pixels);
    std::memcpy(r.shown_colors, colors, sizeof r.shown_colors);
    r.shown_any = true;
    ++r.frames;
}

// The pending screen, shown until until.
static void write_pending(gif_recording& r, uint64_t until) {
    if (!r.header_written) write_header(r);
    uint64_t left = until - r.pending_at;
    uint32_t delay = static_cast<uint32_t>(std::min<uint64_t>(left, longest_delay_hundredths));
    write_frame(r, delay);
    for (left -= delay; left > 0; left -= delay) {
        delay = static_cast<uint32_t>(std::min<uint64_t>(left, longest_delay_hundredths));
        write_still(r, delay);
    }
    flush(r, false);
}

// ---------------------------------------------------------------- the recording

bool open_recording(gif_recording& r, const std::string& path) {
    r.file = std::fopen(path.c_str(), "wbe");
    if (!r.file) return false;
    // Only a file of its own is removed when the recording fails, never a
    // device or a pipe it was given.
    struct stat info;
    r.path = fstat(fileno(r.file), &info) == 0 && S_ISREG(info.st_mode) ? path : "";
    return true;
}

static void make_room(gif_recording& r) {
    if (!r.shown_pixels.empty()) return;
    r.shown_pixels.assign(picture_pixels, 0);
    r.pending_pixels.assign(picture_pixels, 0);
    r.incoming.assign(picture_pixels, 0);
}

void record_screen(gif_recording& r, const screen_image& screen, uint64_t at_hundredths) {
    make_room(r);
    lay_out_screen(screen, r.incoming.data());
    uint32_t colors[256];
    colors_of(screen.palette, colors);
    if (!r.pending) {
        r.first_at = at_hundredths;
    } else {
        at_hundredths = std::max(at_hundredths, r.pending_at);
        if (same_colors(r.incoming.data(), colors, r.pending_pixels.data(), r.pending_colors))
            return;
        // A screen that a later one of the same time replaced was never seen.
        if (at_hundredths > r.pending_at) write_pending(r, at_hundredths);
    }
    r.pending = true;
    r.pending_at = at_hundredths;
    r.pending_pixels.swap(r.incoming);
    std::memcpy(r.pending_colors, colors, sizeof colors);
}

void end_recording(gif_recording& r, uint64_t at_hundredths) {
    make_room(r);
    if (!r.pending) {
        r.pending = true;
        r.pending_at = r.first_at = at_hundredths;
        std::fill(r.pending_pixels.begin(), r.pending_pixels.end(), 0);
        std::memset(r.pending_colors, 0, sizeof r.pending_colors);
    }
    // The last screen shows at least a hundredth (a delay of 0 is a browser's 0.1 s).
    write_pending(r, std::max(at_hundredths, r.pending_at + 1));
    r.pending = false;
    put_byte(r.bytes, ';');
    flush(r, false);
}

bool close_recording(gif_recording& r) {
    if (!r.file) return r.error == 0;
    flush(r, true);
    if (std::fclose(r.file) != 0 && r.error == 0) r.error = errno ? errno : EIO;
    r.file = nullptr;
    if (r.error == 0) return true;
    if (!r.path.empty()) unlink(r.path.c_str());
    errno = r.error;
    return false;
}

void abandon_recording(gif_recording& r) {
    if (!r.file) return;
    std::fclose(r.file);
    r.file = nullptr;
    if (!r.path.empty()) unlink(r.path.c_str());
}
