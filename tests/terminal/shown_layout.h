// Where the front end puts a mode's text rows on a test's terminal: on
// double-width lines (the terminal's own lines say whether they are) the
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

inline screen_layout shown_layout(pty_terminal& t, video_mode mode) {
    bool wide = mode == video_mode::mode_13h && double_width_lines_shown(t);
    return layout_of(mode, wide ? t.columns / 2 : t.columns, t.rows, wide);
}
