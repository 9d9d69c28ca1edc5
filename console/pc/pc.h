// The fixed facts of the PC that every layer shares: the video modes and their
// geometry, the standard colours, the keyboard's codes and the clock's rate.
// Constants only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- video

enum class video_mode : uint8_t { text = 3, mode_13h = 0x13, mode_12h = 0x12 };

// The sixteen standard colours: a text attribute's ink and paper, and the first
// sixteen entries of the colour table after a mode switch.
constexpr uint8_t color_black = 0;
constexpr uint8_t color_blue = 1;
constexpr uint8_t color_green = 2;
constexpr uint8_t color_cyan = 3;
constexpr uint8_t color_red = 4;
constexpr uint8_t color_magenta = 5;
constexpr uint8_t color_brown = 6;
constexpr uint8_t color_light_grey = 7;
constexpr uint8_t color_dark_grey = 8;
constexpr uint8_t color_light_blue = 9;
constexpr uint8_t color_light_green = 10;
constexpr uint8_t color_light_cyan = 11;
constexpr uint8_t color_light_red = 12;
constexpr uint8_t color_light_magenta = 13;
constexpr uint8_t color_yellow = 14;
constexpr uint8_t color_white = 15;
constexpr int standard_color_count = 16;

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int text_cell_width = 9; // dots; the ninth column repeats box-drawing glyphs
constexpr int text_cell_height = 16;
constexpr uint8_t text_attribute = color_black << 4 | color_light_grey; // paper, ink

constexpr int mode13_width = 320;
constexpr int mode13_height = 200;
constexpr int frame_buffer_size = 65536; // the A000h segment; 64000 to 65535 are not shown
constexpr uint16_t frame_buffer_segment = 0xA000;
constexpr int mode12_width = 640;
constexpr int mode12_height = 480;
constexpr int dac_entries = 256;
constexpr int dac_component_max = 63;

// The text grid of a mode and its picture in dots: a graphics mode's cells are
// 8 dots wide and cell_height high; the text mode's picture is 720 x 400.
struct mode_geometry {
    int columns, rows;
    int cell_height; // dots; 0 for the text mode
    int width, height;
};

constexpr mode_geometry geometry_of(video_mode m) {
    switch (m) {
    case video_mode::mode_13h: return {40, 25, 8, mode13_width, mode13_height};
    case video_mode::mode_12h: return {80, 30, 16, mode12_width, mode12_height};
    default:
        return {text_columns, text_rows, 0, text_columns * text_cell_width,
                text_rows * text_cell_height};
    }
}

// ---------------------------------------------------------------- keyboard

// Character codes of the keys that have one besides the printable characters.
constexpr uint8_t char_backspace = 8;
constexpr uint8_t char_tab = 9;
constexpr uint8_t char_enter = 13;
constexpr uint8_t char_esc = 27;
constexpr uint8_t char_ctrl_backslash = 28;
constexpr uint8_t char_ctrl_bracket = 29; // Ctrl-]
// Ctrl and a letter give the letter's place in the alphabet: Ctrl-A 1 to Ctrl-Z 26.
constexpr uint8_t ctrl_char(char letter) {
    return static_cast<uint8_t>(letter - 'A' + 1);
}

// Scan codes.
constexpr uint8_t scan_esc = 1;
constexpr uint8_t scan_backspace = 14;
constexpr uint8_t scan_tab = 15;
constexpr uint8_t scan_enter = 28;
constexpr uint8_t scan_space = 57;
constexpr uint8_t scan_f1 = 59; // F1 to F10 are 59 to 68
constexpr uint8_t scan_home = 71;
constexpr uint8_t scan_up = 72;
constexpr uint8_t scan_page_up = 73;
constexpr uint8_t scan_left = 75;
constexpr uint8_t scan_right = 77;
constexpr uint8_t scan_end = 79;
constexpr uint8_t scan_down = 80;
constexpr uint8_t scan_page_down = 81;
constexpr uint8_t scan_insert = 82;
constexpr uint8_t scan_delete = 83;
constexpr uint8_t scan_shift_f1 = 84; // Shift-F1 to Shift-F10: 84 to 93
constexpr uint8_t scan_ctrl_f1 = 94;  // 94 to 103
constexpr uint8_t scan_alt_f1 = 104;  // 104 to 113
constexpr uint8_t scan_ctrl_left = 115;
constexpr uint8_t scan_ctrl_right = 116;
constexpr uint8_t scan_ctrl_end = 117;
constexpr uint8_t scan_ctrl_page_down = 118;
constexpr uint8_t scan_ctrl_home = 119;
constexpr uint8_t scan_alt_1 = 120; // Alt-1 to Alt-7: 120 to 126
constexpr uint8_t scan_f11 = 133;
constexpr uint8_t scan_f12 = 134;
constexpr uint8_t scan_shift_f11 = 135; // and F12 one above, as the next three
constexpr uint8_t scan_ctrl_f11 = 137;
constexpr uint8_t scan_alt_f11 = 139;

// The letter keys, A to Z.
constexpr uint8_t letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// ---------------------------------------------------------------- clock

// The timer chip counts 1193182 a second and the clock ticks every 65536 counts:
// about 18.2 ticks a second, 0x1800B0 ticks a day.
constexpr uint64_t pit_hz = 1193182;
constexpr uint64_t pit_counts_per_tick = 65536;
constexpr uint64_t ticks_per_day = 0x1800B0;
constexpr uint32_t hundredths_per_day = 8640000;

// The time of day after ticks ticks, in whole hundredths of a second.
constexpr uint32_t hundredths_of_ticks(uint64_t ticks) {
    return static_cast<uint32_t>(ticks * pit_counts_per_tick * 100 / pit_hz);
}
// The seconds that ticks ticks take.
constexpr double seconds_of_ticks(uint64_t ticks) {
    return static_cast<double>(ticks * pit_counts_per_tick) / static_cast<double>(pit_hz);
}

// The BIOS bell: a square tone of the timer's rate divided by 1331, for a quarter second.
constexpr int bell_hz = static_cast<int>(pit_hz / 1331);
constexpr int bell_ms = 250;
