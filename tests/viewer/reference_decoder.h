// The viewer's way from a file's bytes to the screen in the plain shape of
// the format rules, as the tests' oracle for the fast decoder: the header a
// field at a time, the image data a byte at a time from its sub-blocks, one
// table entry a code, a string's pixels pushed while its chain is walked back
// to its root and then written one by one. Never part of the programs.
#pragma once

#include <cstdint>
#include <string>

struct reference_outcome {
    // A format message, "Illegal function call", or "" when decoding stopped
    // quietly (the end code, a code the table cannot have, the bottom).
    std::string message;
    // The mode 13h frame buffer and the colour registers: as before the
    // picture on entry, as the viewer leaves them on return (for a format
    // message they are left as they were; the program then writes its text).
    uint8_t screen[65536];
    uint8_t dac[256][3];
    // Where decoding stopped, when it stopped quietly; the decoder's state
    // only when it read codes (a code size above 11 reads none).
    int16_t pixel_x, pixel_y;
    bool past_bottom;
    bool read_codes;
    int16_t next_free_code, code_width, previous_code, first_pixel;
};

// The picture in bytes as tauluri shows it on a screen already in mode 13h.
void reference_show(const std::string& bytes, reference_outcome& out);
