// The page's front end. The program and the page share one thread: the page
// looks at the machine whenever the program gives the browser its turn (a
// wait), asks for an animation frame only when the change counter has moved,
// and draws in that frame. Keys arrive between the program's turns and go
// straight into the key ring. The page's script (page.html) calls the
// functions below by name.
#include "web.h"

#include <algorithm>
#include <cstring>
#include <emscripten.h>
#include <memory>
#include <string>
#include <vector>

#include "coin_icon.h"
#include "display_loop.h"
#include "gif_recording.h"
#include "palette.h"
#include "picture_layout.h"
#include "render.h"
#include "web_keys.h"

// The screen's text rows as the reader was last given them, and the pixel
// rows changed since (top to bottom - 1).
struct page_text {
    static constexpr int most_rows = 30;
    bool read = false;
    video_mode mode = video_mode::text;
    std::string rows[most_rows];
    int mixed[most_rows] = {}; // cells of more than one colour, a row's
    int changed_top = 0, changed_bottom = 0;
};

struct page_display {
    machine* m = nullptr;
    uint32_t drawn_change = 0; // the change count the canvas shows
    bool drawn_once = false;
    uint32_t heard_beeps = 0;
    screen_image image;
    // The colour indices the canvas shows, row by row, and the picture as the
    // canvas takes it (RGBA), at the largest mode's size: fixed, as filling a
    // new buffer of a megabyte costs the first frame a quarter of a second in
    // a browser's first compilation of the code (Firefox's).
    static constexpr size_t most_pixels = 640 * 480;
    size_t shown_pixels = 0; // of the mode shown: 0 before the first render
    uint8_t shown[most_pixels];
    uint8_t shown_palette[256][3] = {};
    uint8_t rgba[most_pixels * 4];
    uint32_t colors[256] = {};             // the shown palette as RGBA words: set when it changes
    int changed_top = 0, changed_rows = 0; // the rows the last render changed
    page_text text;
    int layout[7] = {}; // the canvas's place: see web_layout
};
static page_display page;

// Whether n bytes (a multiple of 8) are the same, eight at a time: the C
// library's memcmp goes byte by byte, and a frame compares every row that did
// not change. The differences are gathered and tested once: a branch per
// word made a render of the title a quarter slower (4.4 us in place of 3.5).
static bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
    uint64_t differ = 0;
    for (size_t at = 0; at < n; at += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        differ |= x ^ y;
    }
    return differ == 0;
}
// Ctrl-Break twice within a second switches off, as in the window.
static break_watch page_breaks;

// ---------------------------------------------------------------- the page's calls

extern "C" {

// Whether the screen has changed since it was last drawn.
EMSCRIPTEN_KEEPALIVE int web_screen_changed() {
    if (!page.m) return 0;
    return !page.drawn_once || page.m->change_count.load() != page.drawn_change;
}

// Renders the screen; the picture is then at web_pixels, web_width x
// web_height, and only rows web_changed_top to that plus web_changed_rows
// differ from the last render (a bar that grows, a line that blinks): only
// they are converted and put on the canvas. The graphics modes' rows are read
// where the machine holds them; the text mode, seldom drawn, is rendered whole.
EMSCRIPTEN_KEEPALIVE void web_render() {
    if (!page.m) return;
    const machine& m = *page.m;
    page.drawn_change = m.change_count.load();
    page.drawn_once = true;
    screen_image& image = page.image;
    bool graphics = m.mode == video_mode::mode_13h || m.mode == video_mode::mode_12h;
    if (graphics) {
        std::memcpy(image.palette, m.dac, sizeof image.palette);
        image.width = geometry_of(m.mode).width;
        image.height = geometry_of(m.mode).height;
    } else {
        render_screen(m, image);
    }
    auto row = [&](int y) {
        return graphics ? pixel_row(m, y) : &image.pixels[static_cast<size_t>(y * image.width)];
    };
    size_t width = static_cast<size_t>(image.width);
    size_t n = width * static_cast<size_t>(image.height);
    if (n > page_display::most_pixels) return; // no mode is larger
    bool whole = page.shown_pixels != n ||
                 std::memcmp(page.shown_palette, image.palette, sizeof image.palette) != 0;
    int top = 0, bottom = image.height; // rows top to bottom - 1 change
    if (!whole) {
        auto row_differs = [&](int y) {
            return !same_bytes(&page.shown[static_cast<size_t>(y) * width], row(y), width);
        };
        while (top < bottom && !row_differs(top)) ++top;
        while (bottom > top && !row_differs(bottom - 1)) --bottom;
    }
    page.shown_pixels = n;
    if (whole) {
        std::memcpy(page.shown_palette, image.palette, sizeof image.palette);
        for (int i = 0; i < 256; ++i) {
            uint8_t rgba[4] = {widen_component(image.palette[i][0]),
                               widen_component(image.palette[i][1]),
                               widen_component(image.palette[i][2]), 255};
            std::memcpy(&page.colors[i], rgba, 4);
        }
    }
    for (int y = top; y < bottom; ++y) {
        const uint8_t* from = row(y);
        size_t at = static_cast<size_t>(y) * width;
        std::memcpy(&page.shown[at], from, width);
        uint8_t* out = &page.rgba[at * 4];
        for (size_t x = 0; x < width; ++x, out += 4) std::memcpy(out, &page.colors[from[x]], 4);
    }
    page.changed_top = top;
    page.changed_rows = bottom - top;
    page_text& t = page.text;
    if (bottom > top) {
        t.changed_top = t.changed_bottom > t.changed_top ? std::min(t.changed_top, top) : top;
        t.changed_bottom = std::max(t.changed_bottom, bottom);
    }
}

EMSCRIPTEN_KEEPALIVE int web_changed_top() {
    return page.changed_top;
}
EMSCRIPTEN_KEEPALIVE int web_changed_rows() {
    return page.changed_rows;
}

EMSCRIPTEN_KEEPALIVE int web_width() {
    return page.image.width;
}
EMSCRIPTEN_KEEPALIVE int web_height() {
    return page.image.height;
}
EMSCRIPTEN_KEEPALIVE uint8_t* web_pixels() {
    return page.rgba;
}

// The beeps the machine made since the last call.
EMSCRIPTEN_KEEPALIVE int web_new_beeps() {
    if (!page.m) return 0;
    uint32_t now = page.m->beep_count.load();
    uint32_t count = now - page.heard_beeps;
    page.heard_beeps = now;
    return static_cast<int>(count);
}

// Where the picture goes in a view of width x height device pixels, by the
// window's sharp rule: x, y, width, height, the whole factors the mode's own
// picture is first enlarged by, and whether that is the picture's size (else
// it is then smoothed to it).
EMSCRIPTEN_KEEPALIVE int* web_layout(int width, int height) {
    int source_width = page.image.width ? page.image.width : window_unit_width;
    int source_height = page.image.height ? page.image.height : window_unit_height;
    picture_layout l = layout_picture(width, height, source_width, source_height, false);
    int* out = page.layout;
    out[0] = l.x;
    out[1] = l.y;
    out[2] = l.width;
    out[3] = l.height;
    out[4] = l.scale_x;
    out[5] = l.scale_y;
    out[6] = l.exact ? 1 : 0;
    return out;
}

// The screen's text for the page's reader (UTF-8), its rows one a line. Only
// the rows of cells that pixel rows changed in since the last reading are
// read again (a bar that grows changes one). In the graphics modes a cell of
// dots in more than one colour is part of a picture, not a letter: when a
// quarter of the cells are, the text starts with a form feed (the page then
// describes the picture).
EMSCRIPTEN_KEEPALIVE const char* web_text() {
    static std::string text;
    text.clear();
    if (!page.m) return text.c_str();
    const machine& m = *page.m;
    page_text& t = page.text;
    mode_geometry g = geometry_of(m.mode);
    if (g.rows > page_text::most_rows) return text.c_str();
    int cell_height = g.height / g.rows;
    if (!t.read || t.mode != m.mode) {
        t.mode = m.mode;
        t.read = true;
        t.changed_top = 0;
        t.changed_bottom = g.height;
    }
    int mixed = 0;
    for (int r = 0; r < g.rows; ++r) {
        bool changed = (r + 1) * cell_height > t.changed_top && r * cell_height < t.changed_bottom;
        if (changed) {
            t.rows[r] = screen_row(m, r + 1);
            t.mixed[r] = 0;
            if (m.mode != video_mode::text)
                for (int c = 1; c <= g.columns; ++c) t.mixed[r] += cell_color(m, r + 1, c) == -2;
        }
        mixed += t.mixed[r];
    }
    t.changed_top = t.changed_bottom = 0;
    if (mixed * 4 >= g.rows * g.columns) text = "\f";
    for (int r = 0; r < g.rows; ++r) {
        text += t.rows[r];
        text += '\n';
    }
    return text.c_str();
}

// Where the page writes a key's two names (UTF-8) before web_key_down or
// web_key_up: which 0 the code, 1 the key.
constexpr int key_name_size = 64;
static char key_names[2][key_name_size];
EMSCRIPTEN_KEEPALIVE char* web_key_name(int which) {
    return key_names[which & 1];
}

// A key press: 0 a key the page leaves to the browser, 1 taken, 2 the full
// screen, 3 the screenshot, 4 the keyboard to the page's controls.
EMSCRIPTEN_KEEPALIVE int web_key_down(int shift, int ctrl, int alt) {
    if (!page.m || page.m->power_off.load()) return 0;
    key_entry entry{};
    page_key k{key_names[0], key_names[1], shift != 0, ctrl != 0, alt != 0};
    switch (map_page_press(k, &entry)) {
    case page_press::key:
        if (second_break(page_breaks, entry, static_cast<uint64_t>(emscripten_get_now())))
            switch_off(*page.m);
        else
            push_key(*page.m, entry);
        return 1;
    case page_press::no_key: return 1;
    case page_press::full_screen: return 2;
    case page_press::screenshot: return 3;
    case page_press::power_off: switch_off(*page.m); return 1;
    case page_press::browser: return 0;
    case page_press::leave_screen: return 4;
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE void web_key_up() {
    key_entry entry{};
    if (page.m && map_page_release(key_names[0], &entry)) push_key(*page.m, entry);
}

EMSCRIPTEN_KEEPALIVE void web_keyboard_lost() {
    forget_page_alt_code();
}

// Closing the page, or its power control: the machine switches off.
EMSCRIPTEN_KEEPALIVE void web_power_off() {
    if (page.m) switch_off(*page.m);
}

// The coin icon, size x size RGBA, for the page's favicon.
EMSCRIPTEN_KEEPALIVE uint8_t* web_icon(int size) {
    static std::vector<uint8_t> icon;
    icon.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    paint_coin_icon(size, icon.data());
    return icon.data();
}

EMSCRIPTEN_KEEPALIVE int web_bell_hz() {
    return bell_hz;
}
EMSCRIPTEN_KEEPALIVE int web_bell_ms() {
    return bell_ms;
}

// The recording (Ctrl-F6 and the page's Record control): console/gif into
// memory, handed to the page as a download when it stops. Times are the
// page's milliseconds (performance.now).
struct page_recording {
    gif_recording gif;
    double started_ms = 0;
    uint32_t recorded_change = 0;
    std::string done; // the finished file, until the page has taken it
};
static std::unique_ptr<page_recording> recording;

static uint64_t recording_hundredths(double now_ms) {
    return now_ms > recording->started_ms
               ? static_cast<uint64_t>((now_ms - recording->started_ms) / 10)
               : 0;
}

// Records the screen when it changed since it was last recorded.
EMSCRIPTEN_KEEPALIVE void web_record_look(double now_ms) {
    if (!recording || !page.m) return;
    uint32_t change = page.m->change_count.load();
    if (recording->gif.pending && change == recording->recorded_change) return;
    recording->recorded_change = change;
    screen_image screen;
    render_screen(*page.m, screen);
    record_screen(recording->gif, screen, recording_hundredths(now_ms));
}
EMSCRIPTEN_KEEPALIVE void web_record_start(double now_ms) {
    recording = std::make_unique<page_recording>();
    recording->started_ms = now_ms;
    web_record_look(now_ms);
}
// Ends the recording; its bytes are then at web_record_bytes, this many.
EMSCRIPTEN_KEEPALIVE int web_record_stop(double now_ms) {
    if (!recording) return 0;
    end_recording(recording->gif, recording_hundredths(now_ms));
    recording->done.swap(recording->gif.bytes);
    return static_cast<int>(recording->done.size());
}
EMSCRIPTEN_KEEPALIVE const char* web_record_bytes() {
    return recording ? recording->done.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE void web_record_free() {
    recording.reset();
}
}

// ---------------------------------------------------------------- the row

EM_JS(void, page_opened, (), { Module.page_opened(); });
EM_JS(void, page_closed, (), { Module.page_closed(); });

static bool web_can_run(std::string*) {
    return true;
}

static bool web_open(machine& m, std::string*) {
    page.m = &m;
    page.heard_beeps = m.beep_count.load();
    page.drawn_once = false;
    page_opened();
    return true;
}

static void web_close() {
    if (!page.m) return;
    page_closed();
}

const front_end web_front_end = {"web", web_can_run, web_open, web_close};
