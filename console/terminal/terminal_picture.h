// The graphics modes on a terminal, through libchafa: as colour block symbols
// around the text that the programs wrote (any terminal), or as the exact
// picture in sixels or kitty graphics (terminals that say they speak them).
#pragma once

#include <string>
#include <vector>

#include "render.h"
#include "terminal_screen.h"

enum class picture_protocol { symbols, sixel, kitty };

// Mode 13h or 12h as cells: every cell that holds a glyph of the font is that
// character in its colour on colour 0, the rest colour block symbols. Only
// the shown rows marked in rows_wanted are written; the rest of grid stays.
void compose_graphics_mode(const screen_image& image, video_mode mode, const screen_layout& layout,
                           const std::vector<bool>& rows_wanted, const terminal_kind& kind,
                           terminal_grid& grid);
// Whether a text row (0-based) of the graphics mode is glyphs and blanks
// alone, so that compose_graphics_mode draws no symbols on it.
bool text_only_row(const screen_image& image, video_mode mode, int row, const terminal_kind& kind);
// Which shown rows of the layout differ between two screens of the same
// mode; all of them when there is no before or the colour tables differ.
std::vector<bool> changed_text_rows(const screen_image* before, const screen_image& now,
                                    const screen_layout& layout, int cell_height);
// The lowest text row (0-based) of the graphics mode with a dot on it, -1 for none.
int lowest_drawn_row(const screen_image& image, int cell_height);

// Where the exact picture goes: the largest 4:3 block of whole cells, centred,
// leaving the last row free (a sixel on the last row scrolls the screen), and
// no larger in dots than this.
constexpr int most_picture_width = 1920;
constexpr int most_picture_height = 1440;
struct picture_place {
    bool fits = false;
    int left = 0, top = 0;               // in cells
    int columns = 0, rows = 0;           // in cells
    int cell_width = 0, cell_height = 0; // dots of one terminal cell
};
// Its rows are a multiple of sixel_row_step, so the picture's height in dots
// is a multiple of a sixel's 6.
picture_place place_picture(int columns, int rows, int cell_width, int cell_height);
// The fewest cell rows whose height in dots is a multiple of 6.
int sixel_row_step(int cell_height);

// Which rows of the picture (in cells of the place) differ between two
// screens; all of them when the sizes or the colour tables differ.
std::vector<bool> changed_picture_rows(const screen_image* before, const screen_image& now,
                                       const picture_place& place);
// The picture's cell rows marked in rows, each run of them as one sixel or
// kitty image at its place, the screen laid out and scaled in the place by
// the window's sharp rule, black around it. Sixel runs are
// widened to whole steps of sixel_row_step rows.
void append_picture_rows(const screen_image& image, const picture_place& place,
                         picture_protocol protocol, const std::vector<bool>& rows,
                         std::string& out);
