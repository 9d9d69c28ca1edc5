// Where the front end puts a mode's text rows on a test's terminal: on
// double-width lines (the terminal's own lines say which are) the
// terminal's columns count half.
#pragma once

#include "pty_terminal.h"
#include "terminal_screen.h"

inline bool double_width_lines_shown(pty_terminal& t) {
    VTermState* state = vterm_obtain_state(t.vt);
    for (int r = 0; r < t.rows; ++r)
        if (vterm_state_get_lineinfo(state, r)->doublewidth) return true;
    return false;
}

inline bool double_width_line(pty_terminal& t, int row) {
    return vterm_state_get_lineinfo(vterm_obtain_state(t.vt), row)->doublewidth;
}

// The layout that terminal row `row` shows the mode by: a double-width line's
// own (13h's rows of text alone), else the terminal's.
inline screen_layout shown_layout(pty_terminal& t, video_mode mode, int row) {
    bool wide = mode == video_mode::mode_13h && double_width_line(t, row);
    return layout_of(mode, wide ? t.columns / 2 : t.columns, t.rows, wide);
}

// The terminal row that shows the mode's text row r (either layout puts it there).
inline int shown_line(pty_terminal& t, video_mode mode, int r) {
    return layout_of(mode, t.columns, t.rows).top + r;
}

// The mode's text row r as the terminal shows it.
inline std::string shown_row(pty_terminal& t, video_mode mode, int r) {
    int row = shown_line(t, mode, r);
    screen_layout layout = shown_layout(t, mode, row);
    return t.row_text(row, layout.left, geometry_of(mode).columns, layout.cell_width);
}
