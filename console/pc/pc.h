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

// The PC's keys as a person presses them. The keypad's cursor keys are the
// cursor block's; its digits, point and operators type characters.
enum class pc_key : uint8_t {
    esc,
    digit_1,
    digit_2,
    digit_3,
    digit_4,
    digit_5,
    digit_6,
    digit_7,
    digit_8,
    digit_9,
    digit_0,
    minus,
    equals,
    backspace,
    tab,
    left_bracket,
    right_bracket,
    enter,
    semicolon,
    apostrophe,
    grave,
    backslash,
    comma,
    period,
    slash,
    space,
    key_102, // the key beside left Shift
    letter_a,
    letter_b,
    letter_c,
    letter_d,
    letter_e,
    letter_f,
    letter_g,
    letter_h,
    letter_i,
    letter_j,
    letter_k,
    letter_l,
    letter_m,
    letter_n,
    letter_o,
    letter_p,
    letter_q,
    letter_r,
    letter_s,
    letter_t,
    letter_u,
    letter_v,
    letter_w,
    letter_x,
    letter_y,
    letter_z,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    page_up,
    left,
    right,
    end,
    down,
    page_down,
    insert,
    del,
    keypad_5,
    keypad_divide,
    keypad_multiply,
    keypad_minus,
    keypad_plus,
    pause, // Ctrl-Break with Ctrl; Pause alone stops the PC, it is no key
    count
};
constexpr pc_key letter_key(int letter) { // 0 for A to 25 for Z
    return static_cast<pc_key>(static_cast<int>(pc_key::letter_a) + letter);
}
constexpr pc_key digit_key(int digit) { // 0 to 9
    return digit == 0 ? pc_key::digit_0
                      : static_cast<pc_key>(static_cast<int>(pc_key::digit_1) + digit - 1);
}
constexpr pc_key function_key_of(int number) { // F1 to F12
    return static_cast<pc_key>(static_cast<int>(pc_key::f1) + number - 1);
}

// What a key gives as the keyboard services return it: character code (0 for
// none) and scan code. Characters 32 to 126 in the plain and Shift forms are
// the US layout's; a front end takes those from its host's layout instead.
struct key_code {
    uint8_t ascii, scan;
};
constexpr key_code no_text{0xFF, 0xFF}; // taken from the buffer, gives no text
constexpr key_code break_code{0, 0};    // as the BIOS puts it in the buffer
constexpr key_code not_a_key{0xFF, 0};  // nothing reaches the buffer

// The four forms of a key, in the order the BIOS tries them: Alt before Ctrl
// before Shift.
enum key_form_index { plain_key_form, shift_key_form, ctrl_key_form, alt_key_form };
constexpr int key_form(bool shift, bool ctrl, bool alt) {
    return alt ? alt_key_form : ctrl ? ctrl_key_form : shift ? shift_key_form : plain_key_form;
}

// Every key in its four forms, in pc_key's order: plain, Shift, Ctrl, Alt.
constexpr key_code pc_keys[][4] = {
    {{27, 1}, {27, 1}, {27, 1}, no_text},          // Esc
    {{49, 2}, {33, 2}, no_text, {0, 120}},         // 1
    {{50, 3}, {64, 3}, no_text, {0, 121}},         // 2
    {{51, 4}, {35, 4}, no_text, {0, 122}},         // 3
    {{52, 5}, {36, 5}, no_text, {0, 123}},         // 4
    {{53, 6}, {37, 6}, no_text, {0, 124}},         // 5
    {{54, 7}, {94, 7}, no_text, {0, 125}},         // 6
    {{55, 8}, {38, 8}, no_text, {0, 126}},         // 7
    {{56, 9}, {42, 9}, no_text, no_text},          // 8
    {{57, 10}, {40, 10}, no_text, no_text},        // 9
    {{48, 11}, {41, 11}, no_text, no_text},        // 0
    {{45, 12}, {95, 12}, no_text, no_text},        // -
    {{61, 13}, {43, 13}, no_text, no_text},        // =
    {{8, 14}, {8, 14}, {127, 14}, no_text},        // Backspace
    {{9, 15}, {0, 15}, no_text, no_text},          // Tab
    {{91, 26}, {123, 26}, no_text, no_text},       // [
    {{93, 27}, {125, 27}, no_text, no_text},       // ]
    {{13, 28}, {13, 28}, {10, 28}, no_text},       // Enter
    {{59, 39}, {58, 39}, no_text, no_text},        // ;
    {{39, 40}, {34, 40}, no_text, no_text},        // '
    {{96, 41}, {126, 41}, no_text, no_text},       // `
    {{92, 43}, {124, 43}, no_text, no_text},       // backslash
    {{44, 51}, {60, 51}, no_text, no_text},        // ,
    {{46, 52}, {62, 52}, no_text, no_text},        // .
    {{47, 53}, {63, 53}, no_text, no_text},        // /
    {{32, 57}, {32, 57}, {32, 57}, {32, 57}},      // Space
    {{92, 86}, {124, 86}, no_text, no_text},       // the 102nd key
    {{97, 30}, {65, 30}, {1, 30}, {0, 30}},        // A
    {{98, 48}, {66, 48}, {2, 48}, {0, 48}},        // B
    {{99, 46}, {67, 46}, {3, 46}, {0, 46}},        // C
    {{100, 32}, {68, 32}, {4, 32}, {0, 32}},       // D
    {{101, 18}, {69, 18}, {5, 18}, {0, 18}},       // E
    {{102, 33}, {70, 33}, {6, 33}, {0, 33}},       // F
    {{103, 34}, {71, 34}, {7, 34}, {0, 34}},       // G
    {{104, 35}, {72, 35}, {8, 35}, {0, 35}},       // H
    {{105, 23}, {73, 23}, {9, 23}, {0, 23}},       // I
    {{106, 36}, {74, 36}, {10, 36}, {0, 36}},      // J
    {{107, 37}, {75, 37}, {11, 37}, {0, 37}},      // K
    {{108, 38}, {76, 38}, {12, 38}, {0, 38}},      // L
    {{109, 50}, {77, 50}, {13, 50}, {0, 50}},      // M
    {{110, 49}, {78, 49}, {14, 49}, {0, 49}},      // N
    {{111, 24}, {79, 24}, {15, 24}, {0, 24}},      // O
    {{112, 25}, {80, 25}, {16, 25}, {0, 25}},      // P
    {{113, 16}, {81, 16}, {17, 16}, {0, 16}},      // Q
    {{114, 19}, {82, 19}, {18, 19}, {0, 19}},      // R
    {{115, 31}, {83, 31}, {19, 31}, {0, 31}},      // S
    {{116, 20}, {84, 20}, {20, 20}, {0, 20}},      // T
    {{117, 22}, {85, 22}, {21, 22}, {0, 22}},      // U
    {{118, 47}, {86, 47}, {22, 47}, {0, 47}},      // V
    {{119, 17}, {87, 17}, {23, 17}, {0, 17}},      // W
    {{120, 45}, {88, 45}, {24, 45}, {0, 45}},      // X
    {{121, 21}, {89, 21}, {25, 21}, {0, 21}},      // Y
    {{122, 44}, {90, 44}, {26, 44}, {0, 44}},      // Z
    {{0, 59}, {0, 84}, {0, 94}, {0, 104}},         // F1
    {{0, 60}, {0, 85}, {0, 95}, {0, 105}},         // F2
    {{0, 61}, {0, 86}, {0, 96}, {0, 106}},         // F3
    {{0, 62}, {0, 87}, {0, 97}, {0, 107}},         // F4
    {{0, 63}, {0, 88}, {0, 98}, {0, 108}},         // F5
    {{0, 64}, {0, 89}, {0, 99}, {0, 109}},         // F6
    {{0, 65}, {0, 90}, {0, 100}, {0, 110}},        // F7
    {{0, 66}, {0, 91}, {0, 101}, {0, 111}},        // F8
    {{0, 67}, {0, 92}, {0, 102}, {0, 112}},        // F9
    {{0, 68}, {0, 93}, {0, 103}, {0, 113}},        // F10
    {{0, 133}, {0, 135}, {0, 137}, {0, 139}},      // F11
    {{0, 134}, {0, 136}, {0, 138}, {0, 140}},      // F12
    {{0, 71}, {0, 71}, {0, 119}, no_text},         // Home
    {{0, 72}, {0, 72}, no_text, no_text},          // Up
    {{0, 73}, {0, 73}, no_text, no_text},          // PgUp
    {{0, 75}, {0, 75}, {0, 115}, no_text},         // Left
    {{0, 77}, {0, 77}, {0, 116}, no_text},         // Right
    {{0, 79}, {0, 79}, {0, 117}, no_text},         // End
    {{0, 80}, {0, 80}, no_text, no_text},          // Down
    {{0, 81}, {0, 81}, {0, 118}, no_text},         // PgDn
    {{0, 82}, {0, 82}, no_text, no_text},          // Ins
    {{0, 83}, {0, 83}, no_text, no_text},          // Del
    {no_text, no_text, no_text, no_text},          // the keypad's 5 without NumLock
    {{47, 53}, {47, 53}, no_text, no_text},        // the keypad's /
    {{42, 55}, {42, 55}, no_text, no_text},        // the keypad's *
    {{45, 74}, {45, 74}, no_text, no_text},        // the keypad's -
    {{43, 78}, {43, 78}, no_text, no_text},        // the keypad's +
    {not_a_key, not_a_key, break_code, not_a_key}, // Pause / Break
};
static_assert(sizeof pc_keys / sizeof pc_keys[0] == static_cast<int>(pc_key::count));

// The form of a press of k. Ctrl-Break is caught by the keyboard handler
// before the forms are tried, so Alt held as well does not matter to it.
constexpr int key_form(pc_key k, bool shift, bool ctrl, bool alt) {
    return k == pc_key::pause && ctrl ? ctrl_key_form : key_form(shift, ctrl, alt);
}

constexpr key_code code_of(pc_key k, int form) {
    return pc_keys[static_cast<int>(k)][form];
}

// The scan codes the services read, from the table.
constexpr uint8_t scan_esc = code_of(pc_key::esc, plain_key_form).scan;
constexpr uint8_t scan_backspace = code_of(pc_key::backspace, plain_key_form).scan;
constexpr uint8_t scan_tab = code_of(pc_key::tab, plain_key_form).scan;
constexpr uint8_t scan_enter = code_of(pc_key::enter, plain_key_form).scan;
constexpr uint8_t scan_space = code_of(pc_key::space, plain_key_form).scan;
constexpr uint8_t scan_f1 = code_of(pc_key::f1, plain_key_form).scan; // F1 to F10 run on
constexpr uint8_t scan_f11 = code_of(pc_key::f11, plain_key_form).scan;
constexpr uint8_t scan_f12 = code_of(pc_key::f12, plain_key_form).scan;
constexpr uint8_t scan_home = code_of(pc_key::home, plain_key_form).scan;
constexpr uint8_t scan_up = code_of(pc_key::up, plain_key_form).scan;
constexpr uint8_t scan_page_up = code_of(pc_key::page_up, plain_key_form).scan;
constexpr uint8_t scan_left = code_of(pc_key::left, plain_key_form).scan;
constexpr uint8_t scan_right = code_of(pc_key::right, plain_key_form).scan;
constexpr uint8_t scan_end = code_of(pc_key::end, plain_key_form).scan;
constexpr uint8_t scan_down = code_of(pc_key::down, plain_key_form).scan;
constexpr uint8_t scan_page_down = code_of(pc_key::page_down, plain_key_form).scan;
constexpr uint8_t scan_insert = code_of(pc_key::insert, plain_key_form).scan;
constexpr uint8_t scan_delete = code_of(pc_key::del, plain_key_form).scan;
constexpr uint8_t scan_ctrl_left = code_of(pc_key::left, ctrl_key_form).scan;
constexpr uint8_t scan_ctrl_right = code_of(pc_key::right, ctrl_key_form).scan;
constexpr uint8_t scan_ctrl_end = code_of(pc_key::end, ctrl_key_form).scan;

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
