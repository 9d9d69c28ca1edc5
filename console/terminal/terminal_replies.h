// The terminal's replies that the key reader leaves alone, taken out of its
// bytes while the start's questions are answered: the cursor report of the
// double-width test (which the key reader would take for F3), the secondary
// device attributes, and the cell size however it is written (a size that
// cannot be read counts as said, and as no sane size).
#pragma once

#include <cstddef>
#include <string>

struct terminal_replies {
    bool awaited = true;    // until the device attributes come (or the wait ends)
    std::string held;       // the start of a reply split between reads
    int cursor_column = 0;  // the double-width test's report, 1-based; 0 until it comes
    int terminal_type = -1; // the secondary device attributes' first number
    bool cell_size_said = false;
    int cell_width = 0, cell_height = 0; // as said; 0 or less when not readable
};

// The bytes with the replies taken out, for the key reader. While replies
// are awaited, a reply's start at the end of bytes is held for the next read.
std::string take_replies(terminal_replies& r, const char* bytes, size_t count);
// The bytes held, for the key reader: no more came to make them a reply.
std::string release_held(terminal_replies& r);

// The secondary device attributes' terminal type of mlterm.
constexpr int mlterm_type = 24;
