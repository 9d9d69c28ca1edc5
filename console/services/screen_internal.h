// The screen's own steps, shared with graphics, numeric entry, launch and the
// program's start.
#pragma once

#include <cstdint>

// Reads this program's screen state from the hardware at start.
void read_screen_state();
// Takes the print position from the hardware cursor (at start, after a child).
void take_hardware_cursor();
void reset_graphics_state();
// The graphics cursor and the video segment, set aside while a child runs in this process.
struct graphics_state {
    int16_t x, y;
    uint16_t video_segment;
};
graphics_state current_graphics_state();
void set_graphics_state(const graphics_state& s);
// Draws byte b at a cell of the grid (1-based) in the mode the hardware is in.
void draw_cell(int row, int column, uint8_t b, int color);
void sync_hardware_cursor();
