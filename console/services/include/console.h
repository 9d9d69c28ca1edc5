// The console operations through which both programs use the screen, the
// keyboard, the clock, files and the operating system.
#pragma once

#include <cstdint>
#include <string>

#include "console_error.h"
#include "pc.h"

// A byte string in code page 437 (a is 84h, o with dots 94h).
using text = std::string;

// ---------------------------------------------------------------- screen

// What this program knows of the screen; a mode set by another program does
// not change it.
struct screen_state {
    video_mode mode;
    int columns; // text grid
    int rows;
    int cursor_row;    // 1 to rows
    int cursor_column; // 1 to columns + 1; columns + 1 is past the last column
    int color;         // 0 to 15 in mode 12h, 0 to 255 in mode 13h
};
extern screen_state screen;

void set_screen_mode(video_mode m);
void clear_screen();
void set_color(int k);
void locate(int row, int column);
void put_char(uint8_t b);
void line_end();
void write_item(const text& t);
void print_line(const text& t);

// Key text: empty, one character byte, or 0 and a scan code.
text poll_key();
// Seconds since midnight, in PC clock ticks.
float timer_seconds();

// ---------------------------------------------------------------- numbers

// The decimal form of a single: sign, significand without trailing zeros
// ("0" for zero), exponent: |x| = digits x 10^exponent to 16 digits.
struct decimal_form {
    bool negative;
    std::string digits;
    int exponent;
};
decimal_form decimal_digits(float x);
void print_number(float x);
void print_using_line(const text& picture, float x);
float input_number(const text& prompt);

// ---------------------------------------------------------------- graphics

// Corners and colour are 16-bit values (wider ones are cut to their low 16 bits).
void fill_box(int x1, int y1, int x2, int y2, int colour);
void fill_box(int x1, int y1, float x2, float y2, int colour);
// One byte written to a colour-table port: 3C7h, 3C8h or 3C9h.
void load_dac(uint16_t port, uint8_t value);
// As count calls of load_dac(port, v), one for each of values in turn: a whole
// colour table in one call.
void load_dac_string(uint16_t port, const uint8_t* values, int count);
// Names the segment that poke_video stores to; only A000h is ever used.
void set_video_segment(uint16_t segment);
void poke_video(uint16_t offset, uint8_t value);
// As count calls of poke_video at offset, offset + 1, ..., wrapping past 65535.
void poke_video_string(uint16_t offset, const uint8_t* values, int count);
// A beep through the front end (headless: counted).
void beep();

// ---------------------------------------------------------------- programs

void run_program(const text& command_line);
[[noreturn]] void end_program();
// A missing file is created empty, unless create_missing is false (a file the
// user named, which "File not found" then reports).
void open_binary(const text& name, int file_number, bool create_missing = true);
void read_bytes(int file_number, text& t);
int16_t read_word(int file_number);
