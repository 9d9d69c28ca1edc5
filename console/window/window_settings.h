// The window's size and full-screen state, remembered from one run to the
// next in the XDG config folder: $XDG_CONFIG_HOME/kolikkari/window.conf (or
// ~/.config/kolikkari/window.conf), lines of KEY=VALUE.
#pragma once

#include <string>

struct window_memory {
    bool known = false; // a size was read
    int width = 0;      // the window's size when not in full screen
    int height = 0;
    bool fullscreen = false;
};

// Sizes beyond these are no window's: a file that names them is not believed.
constexpr int remembered_size_limit = 16384;

// What a file's text says; unknown keys and bad lines are passed over, and
// a size outside 1 .. remembered_size_limit counts as none.
window_memory parse_window_memory(const std::string& text);
std::string format_window_memory(const window_memory& memory);

// The file's path; empty without a home folder.
std::string window_memory_file();
// Reads it with care (a small regular file, opened without waiting).
window_memory read_window_memory();
// Writes it anew (a new file renamed over the old, its folder made under the
// home folder when missing); false when it cannot.
bool write_window_memory(const window_memory& memory);
