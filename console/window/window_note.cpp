/*
 * Turns a line of text into one code page byte per letter, measures the box they fill, and paints
 * that box into rows of pixels. place_note decodes, cuts and measures; draw_note_rows needs just
 * the picture_note it returns, so a picture can be drawn in bands, each call clipping the box to
 * its own rows.
 */
#include "window_note.h"

#include <algorithm>

#include "code_page.h"
#include "font.h"

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr int margin_dots = 4; // around the letters, and from the picture's edge
constexpr uint32_t note_paper = 0x000000;
constexpr uint32_t note_ink = 0xFFFF55; // the VGA's yellow

picture_note place_note(const std::string& text, int picture_width, int picture_height) {
    picture_note note;
    std::string glyphs;
    for (size_t at = 0; at < text.size();) {
        long c = next_utf8(text, &at);
        int b = c < 0 ? -1 : unicode_to_cp437(static_cast<char32_t>(c));
        glyphs += static_cast<char>(b < 0 ? '?' : b);
    }
    if (glyphs.empty() || picture_width <= 0 || picture_height <= 0) return note;
    note.scale = std::max(1, picture_height / 480);
    int dot = note.scale;
    // Four margins: outside and inside the box, left and right. A picture 640 wide at scale 1 has
    // room for (640 - 16) / 8 = 78 letters.
    int room = (picture_width - 4 * margin_dots * dot) / (glyph_width * dot);
    if (room < 4) return note;
    // With room for 78, a text of 100 keeps its last 75 after the dots.
    if (static_cast<int>(glyphs.size()) > room)
        glyphs = "..." + glyphs.substr(glyphs.size() - static_cast<size_t>(room - 3));
    note.glyphs = glyphs;
    note.width = (static_cast<int>(glyphs.size()) * glyph_width + 2 * margin_dots) * dot;
    note.height = (glyph_height + 2 * margin_dots) * dot;
    note.x = margin_dots * dot;
    note.y = std::max(0, picture_height - note.height - margin_dots * dot);
    return note;
}

void draw_note_rows(const picture_note& note, int first, int count, uint32_t* rows, size_t width) {
    if (note.glyphs.empty()) return;
    int top = std::max(first, note.y), bottom = std::min(first + count, note.y + note.height);
    int right = std::min(note.x + note.width, static_cast<int>(width));
    int dot = note.scale;
    for (int y = top; y < bottom; ++y) {
        uint32_t* out = rows + static_cast<size_t>(y - first) * width;
        int line = (y - note.y) / dot - margin_dots;
        for (int x = note.x; x < right; ++x) {
            int column = (x - note.x) / dot - margin_dots;
            bool inked = false;
            if (line >= 0 && line < glyph_height && column >= 0) {
                size_t index = static_cast<size_t>(column / glyph_width);
                if (index < note.glyphs.size()) {
                    uint8_t glyph = static_cast<uint8_t>(note.glyphs[index]);
                    inked = font_8x16[glyph][line] & (0x80 >> (column % glyph_width));
                }
            }
            out[x] = inked ? note_ink : note_paper;
        }
    }
}
