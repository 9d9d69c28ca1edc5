// Filled boxes, the colour-table ports and the mode 13h frame buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "console.h"
#include "program_life.h"
#include "screen_internal.h"

// The graphics cursor: where the last box ended. Nothing reads it, but it is
// part of the state a mode switch resets.
static int16_t graphics_x = 0;
static int16_t graphics_y = 0;
static uint16_t video_segment = 0;

graphics_state current_graphics_state() {
    return {graphics_x, graphics_y, video_segment};
}

void set_graphics_state(const graphics_state& s) {
    graphics_x = s.x;
    graphics_y = s.y;
    video_segment = s.video_segment;
}

void reset_graphics_state() {
    mode_geometry g = geometry_of(screen.mode);
    graphics_x = static_cast<int16_t>(g.width / 2);
    graphics_y = static_cast<int16_t>(g.height / 2);
}

// A single corner coordinate: to the nearest integer, halves to even, then the
// low 16 bits of the 32-bit result as a signed number.
static int16_t pixel_coordinate(float v) {
    double nearest = std::nearbyint(static_cast<double>(v));
    int64_t whole = std::isnan(nearest)       ? 0
                    : nearest > 2147483647.0  ? 2147483647
                    : nearest < -2147483648.0 ? -2147483648LL
                                              : static_cast<int64_t>(nearest);
    return static_cast<int16_t>(static_cast<uint16_t>(whole & 0xFFFF));
}

static int16_t low16(int v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

void fill_box(int x1_in, int y1_in, int x2_in, int y2_in, int colour_in) {
    int16_t x1 = low16(x1_in), y1 = low16(y1_in), x2 = low16(x2_in), y2 = low16(y2_in);
    int16_t colour = low16(colour_in);
    if (screen.mode == video_mode::text) fail("Illegal function call");
    bool small = screen.mode == video_mode::mode_13h;
    int width = geometry_of(screen.mode).width;
    int height = geometry_of(screen.mode).height;

    int value = (colour == -1 ? screen.color : colour) & 0xFF;
    if (!small && value > 15) value = 15;

    graphics_x = x2;
    graphics_y = y2;
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right < 0 || left > width - 1 || bottom < 0 || top > height - 1) return;
    left = std::max(left, 0);
    right = std::min(right, width - 1);
    top = std::max(top, 0);
    bottom = std::min(bottom, height - 1);

    machine& m = *the_machine;
    bool changed = false;
    size_t width_filled = static_cast<size_t>(right - left + 1);
    if (small && width_filled == static_cast<size_t>(width)) {
        // Whole rows of the frame buffer lie end to end: one block.
        uint8_t* block = pixel_row(m, top);
        size_t size = width_filled * static_cast<size_t>(bottom - top + 1);
        changed = block[0] != value || block[size - 1] != value ||
                  std::memcmp(block, block + 1, size - 1) != 0;
        std::memset(block, value, size);
        if (changed) mark_changed();
        return;
    }
    uint8_t filled_row[mode12_width];
    std::memset(filled_row, value, width_filled);
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = pixel_row(m, y) + left;
        changed = changed || std::memcmp(row, filled_row, width_filled) != 0;
        std::memset(row, value, width_filled);
    }
    if (changed) mark_changed();
}

void fill_box(int x1, int y1, float x2, float y2, int colour) {
    fill_box(x1, y1, pixel_coordinate(x2), pixel_coordinate(y2), colour);
}

void load_dac(uint16_t port, uint8_t value) {
    machine& m = *the_machine;
    switch (port) {
    case 0x3C8:
        m.dac_write_index = value;
        m.dac_component = 0;
        break;
    case 0x3C9: {
        // Without a branch on the component: a palette is 768 of these in a row.
        unsigned index = m.dac_write_index, component = m.dac_component;
        if (component > 2) component = 0; // as the block holds it: anything
        m.dac[index][component] = value & 63;
        bool wrapped = component == 2;
        m.dac_component = static_cast<uint8_t>(wrapped ? 0 : component + 1);
        m.dac_write_index = static_cast<uint8_t>(index + wrapped);
        // Shown, like the pixels, at the next file read, poll or drawn cell:
        // a palette of 768 values is one change, not 768.
        mark_change_later();
        break;
    }
    default: break; // 3C7h selects a read position: nothing to see
    }
}

void load_dac_string(uint16_t port, const uint8_t* values, int count) {
    if (port != 0x3C9) {
        for (int i = 0; i < count; ++i) load_dac(port, values[i]);
        return;
    }
    if (count <= 0) return;
    // The table as one row of components, from the write position on, round
    // past the last entry's blue to the first entry's red.
    machine& m = *the_machine;
    constexpr int components = 3 * dac_entries;
    uint8_t* table = &m.dac[0][0];
    int component = m.dac_component > 2 ? 0 : m.dac_component;
    int at = 3 * m.dac_write_index + component;
    while (count > 0) {
        int run = std::min(count, components - at);
        int i = 0;
        for (; i + 8 <= run; i += 8) { // eight at a time, each byte cut on its own
            uint64_t eight;
            std::memcpy(&eight, values + i, 8);
            eight &= 0x3F3F3F3F3F3F3F3F;
            std::memcpy(table + at + i, &eight, 8);
        }
        for (; i < run; ++i) table[at + i] = values[i] & 63;
        values += run;
        count -= run;
        at = (at + run) % components;
    }
    m.dac_write_index = static_cast<uint8_t>(at / 3);
    m.dac_component = static_cast<uint8_t>(at % 3);
    mark_change_later();
}

void set_video_segment(uint16_t segment) {
    video_segment = segment;
}

void poke_video(uint16_t offset, uint8_t value) {
    if (video_segment != frame_buffer_segment) return;
    uint8_t& cell = the_machine->frame_buffer[offset];
    if (cell == value) return;
    cell = value;
    mark_change_later();
}

void poke_video_string(uint16_t offset, const uint8_t* values, int count) {
    if (video_segment != frame_buffer_segment || count <= 0) return;
    uint8_t* segment = the_machine->frame_buffer;
    while (count > 0) {
        int run = std::min(count, frame_buffer_size - offset);
        std::memcpy(segment + offset, values, static_cast<size_t>(run));
        values += run;
        count -= run;
        offset = 0;
    }
    mark_change_later();
}

void beep() {
    the_machine->beep_count.fetch_add(1);
    mark_changed();
}
