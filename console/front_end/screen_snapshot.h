// The machine's screen as one consistent picture: the mode, the video memory
// of that mode, the colour table and the hardware cursor, taken together once
// a frame. A front end draws only from it, so that no part of a frame is read
// in one mode and laid out in another while the program switches modes.
#pragma once

#include <cstdint>
#include <memory>

#include "machine.h"

struct screen_snapshot {
    // The machine's change counter the copy belongs to: a frame is due again
    // once the machine's has moved past it.
    uint32_t change_count = 0;
    video_mode mode = video_mode::text; // always one of the known modes
    bool cursor_visible = false;
    int cursor_row = 1, cursor_column = 1; // 1-based, as the machine holds them
    // The copy in the machine's own layout (only the video state, the cursor
    // and the change counter filled in), so that whatever reads a machine's screen
    // (render_screen, screen_rows, cell_color, pixel_row) reads it the same way.
    std::unique_ptr<machine> copy;
    const machine& screen() const { return *copy; }
};

// Copies m's screen into s, again while m's change counter moves during the
// copy (a few times at most: a program that draws without pause still gets a
// frame, and its next change brings the next one).
void take_snapshot(const machine& m, screen_snapshot& s);
// Whether m shows something other than s: its change counter moved, or in
// the text mode its cursor.
bool snapshot_outdated(const screen_snapshot& s, const machine& m);
