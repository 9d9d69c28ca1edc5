// A short line the window draws over its picture for a while ("saved to
// ~/Pictures/Kolikkari"), in the VGA's own 8 x 16 letters: only on the
// window's picture, never into the machine. Plain arithmetic, no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct picture_note {
    std::string glyphs; // code page 437; empty: no note
    // Where it goes on the picture (in its pixels) and how large.
    int x = 0, y = 0, width = 0, height = 0;
    int scale = 1; // each dot of a letter is scale x scale pixels
};

// The note for text (UTF-8; what code page 437 lacks shows as ?) at the
// bottom left of a picture of that size, its letters one dot per 480th of
// the height; cut at the front ("...") where it would not fit.
picture_note place_note(const std::string& text, int picture_width, int picture_height);
// Draws the note's part on picture rows first .. first + count - 1 into rows
// of width pixels (0xRRGGBB), as they are on their way out.
void draw_note_rows(const picture_note& note, int first, int count, uint32_t* rows, size_t width);
